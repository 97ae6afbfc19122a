// Closing the main window in the middle of an office call ends the program at once, with no
// office left. The program under test is this test itself, started again as a child: its main
// window runs a real office, and a call into that office never returns.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <thread>

#include "mainwindow/Form1.h"
#include "reduce/OfficeProcesses.h"
#include "reduce/WorkingCopy.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "results/Form2.h"
#include "shell/HomePage.h"
#include "shell/TerminationSignals.h"
#include "support/FakeShellDialogs.h"

namespace {

constexpr const char* kChildVariable = "QUILLMARSH_TEST_CLOSE_CHILD";

class NeverSeven : public RandomNumbers {
  public:
    int oneToHundred() override { return 50; }
};

// The real engine, except that opening a workbook asks the main window to close and then
// never returns: the close arrives while the call is still running.
class StuckApplication : public SpreadsheetApplication {
  public:
    StuckApplication(std::unique_ptr<SpreadsheetApplication> real, QWidget* window)
        : real_(std::move(real)), window_(window) {}
    QString name() override { return real_->name(); }
    Workbook& openWorkbook(const QString&, bool) override {
        std::printf("offices %d\n", static_cast<int>(ourOfficeProcesses().size()));
        std::fflush(stdout);
        QMetaObject::invokeMethod(
            window_, [w = window_] { w->close(); }, Qt::QueuedConnection);
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    int workbookCount() override { return real_->workbookCount(); }
    Workbook& workbook(int index) override { return real_->workbook(index); }
    void wait() override { real_->wait(); }
    void quit() override { real_->quit(); }

  private:
    std::unique_ptr<SpreadsheetApplication> real_;
    QWidget* window_;
};

class StuckEngine : public SpreadsheetEngine {
  public:
    explicit StuckEngine(SpreadsheetEngine& real) : real_(real) {}
    QWidget* window = nullptr;
    QString applicationName() const override { return real_.applicationName(); }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<StuckApplication>(real_.createApplication(), window);
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        return real_.attachToRunning();
    }

  private:
    SpreadsheetEngine& real_;
};

// The windowed program with the stuck engine: queue one workbook and start reducing.
int runChild(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FakeShellDialogs dialogs;
    dialogs.answers.enqueue(MessageAnswer::Yes);  // go on should a user's office be running
    NeverSeven random;
    auto real = makeLibreOfficeEngine();
    StuckEngine engine(*real);
    const QString folder = QDir::tempPath();
    // As the program ends (main.cpp).
    auto endProgram = [] {
        endRegisteredWorkNow();
        forgetWorkingCopies(workingCopyFolder());
        std::fflush(nullptr);
        std::_Exit(0);
    };
    std::unique_ptr<Form1> main;
    std::unique_ptr<Form2> results;
    auto resultsWindow = [&]() -> BatchResults& {
        if (!results) {
            results = std::make_unique<Form2>(
                Form2Services{dialogs, folder, [&] { main->show(); }, endProgram});
            results->Form_Load();
        }
        return *results;
    };
    main = std::make_unique<Form1>(Form1Services{
        dialogs, engine, folder, random, [] { return QPoint(0, 330); }, endProgram, resultsWindow});
    engine.window = main.get();
    main->show();
    // Never opened: the open is where the program gets stuck. It only has to be readable.
    QFile book(folder + QStringLiteral("/Book.xlsx"));
    if (!book.open(QIODevice::WriteOnly) || book.write("a workbook") < 0) return 4;
    book.close();
    main->fileList().append(book.fileName());
    QTimer::singleShot(0, main.get(), [&] { main->PushButton2_Click(); });
    app.exec();
    std::printf("the event loop ended without ending the program\n");
    return 3;
}

}  // namespace

class TestCloseDuringCall : public QObject {
    Q_OBJECT

  private slots:
    void closeDuringAnOfficeCallEndsTheProgram() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString temp = root.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(temp));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.insert(QStringLiteral("TEMP"), temp);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        const bool ended = child.waitForFinished(60000);
        if (!ended) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);  // its handler ends its offices
            child.waitForFinished(30000);
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(ended, qPrintable(QStringLiteral("still running after the close: ") + out));
        // The office ran while the call was made, and the close ended the program there.
        QCOMPARE(out, QStringLiteral("offices 1\n"));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(officeProcessesOf(pid).isEmpty());
        QCOMPARE(officeSocketsOf(pid), QSet<QString>());
        QCOMPARE(QDir(temp).entryList({QStringLiteral("quillmarsh-office-*")}, QDir::Dirs),
                 QStringList());
        // The run's working copy, which nothing could save any more, goes with the program.
        QCOMPARE(QDir(temp).entryList(
                     {QStringLiteral("tovrel*"), QStringLiteral("quillmarsh-*.working")},
                     QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        return runChild(argc, argv);
    }
    QApplication app(argc, argv);
    TestCloseDuringCall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closeduringcall.moc"
