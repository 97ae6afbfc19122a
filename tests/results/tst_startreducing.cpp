// The two windows together: "Start Reducing" fills the results window and shows it in place of
// the main window; "< Back" returns, and a second run replaces the first run's results.

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>

#include "mainwindow/Form1.h"
#include "reduce/FakeAutomation.h"
#include "results/Form2.h"
#include "shell/HomePage.h"
#include "support/FakeShellDialogs.h"

namespace {

// Gives Form1 a fixed draw: oneToHundred returns 50 on every call, so the runs below do not vary
// from one execution to the next.
class NeverSeven : public RandomNumbers {
  public:
    int oneToHundred() override { return 50; }
};

}  // namespace

// QtTest runs the private slots in the order they are declared. All of them share the pair of
// windows made once in initTestCase. Each test that opens the results window leaves it with "<
// Back" (pushButton(8)), so the next test starts from the main window.
class TestStartReducing : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void runShowsResultsAndBackReturns();
    void emptyListKeepsTheMainWindow();
    void listEditsWaitForTheRunAndEachCopyKeepsItsName();
    void windowTimersFireWhileTheOfficeWaits();

  private:
    void makeWindows();

    // The temporary folder serves as HOME, the config folder and TEMP. It is also the folder both
    // windows are given, and it is deleted together with the test object.
    QTemporaryDir root_;
    FakeShellDialogs dialogs_;
    FakeEngine engine_;
    NeverSeven random_;
    // Counts calls of the callback both windows receive; the runs here check that it stays 0.
    int ended_ = 0;
    // Counts how many times the results window was built; the factory in makeWindows raises it.
    int resultsLoads_ = 0;
    std::unique_ptr<Form1> main_;
    std::unique_ptr<Form2> results_;
};

// The environment is changed before any window exists, so whatever the windows read or write under
// home, config or temp lands inside root_.
void TestStartReducing::initTestCase() {
    QVERIFY(root_.isValid());
    qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath(QStringLiteral("config"))));
    qputenv("TEMP", QFile::encodeName(root_.path()));
    makeWindows();
}

void TestStartReducing::makeWindows() {
    // Builds Form2 on the first request only and returns the same window afterwards. Form2's
    // callback that shows main_ again is what "< Back" is checked against.
    auto results = [this]() -> BatchResults& {
        if (!results_) {
            ++resultsLoads_;
            results_ = std::make_unique<Form2>(Form2Services{
                dialogs_, root_.path(), [this] { main_->show(); }, [this] { ++ended_; }});
            results_->Form_Load();
        }
        return *results_;
    };
    // Form1 receives the factory rather than a window, so no results window exists until a run
    // asks for one.
    main_ = std::make_unique<Form1>(Form1Services{dialogs_, engine_, root_.path(), random_,
                                                  [] { return QPoint(0, 330); },
                                                  [this] { ++ended_; }, results});
    QVERIFY(main_->Form_Load());
    main_->show();
}

void TestStartReducing::runShowsResultsAndBackReturns() {
    main_->fileList().append(root_.filePath(QStringLiteral("a.xls")));
    main_->fileList().append(root_.filePath(QStringLiteral("b.xlsx")));
    // pushButton(2) is "Start Reducing". The click returns only after the whole run, so the checks
    // below see the finished state.
    main_->pushButton(2)->click();

    QVERIFY(results_);
    QVERIFY(results_->isVisible());
    QVERIFY(!main_->isVisible());
    QCOMPARE(results_->listView1()->topLevelItemCount(), 2);
    QCOMPARE(results_->listView1()->topLevelItem(1)->text(0), root_.filePath("b.xlsx"));
    QCOMPARE(results_->mColFiles.size(), 2);
    // Once the run ends, the pointer, the progress bar and the reducing flag are back at their
    // resting values.
    QCOMPARE(main_->mousePointer(), 0);
    QCOMPARE(main_->progressBar1()->value(), 0);
    QCOMPARE(main_->progressBar1()->format(), QStringLiteral("Progress Bar"));
    QVERIFY(!main_->reducing());

    results_->pushButton(8)->click();
    QVERIFY(main_->isVisible());
    QVERIFY(!results_->isVisible());

    // The next run starts from empty results: one row for the one file now queued.
    main_->fileList().clear();
    main_->fileList().append(root_.filePath(QStringLiteral("c.ods")));
    main_->pushButton(2)->click();
    QCOMPARE(results_->listView1()->topLevelItemCount(), 1);
    QCOMPARE(results_->mColFiles.size(), 1);
    // The second run reused the window built for the first and refilled its list from empty,
    // instead of building a new window.
    QCOMPARE(resultsLoads_, 1);  // loaded once, at its first use
    QCOMPARE(ended_, 0);
    results_->pushButton(8)->click();
}

void TestStartReducing::emptyListKeepsTheMainWindow() {
    main_->fileList().clear();
    // Earlier boxes are cleared, so the comparison sees only the box this click shows.
    dialogs_.boxes.clear();
    main_->pushButton(2)->click();
    QCOMPARE(dialogs_.boxTexts(), QStringList{"No files added."});
    QVERIFY(main_->isVisible());
}

void TestStartReducing::listEditsWaitForTheRunAndEachCopyKeepsItsName() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString a = work.filePath(QStringLiteral("a.xlsx"));
    const QString b = work.filePath(QStringLiteral("b.xlsx"));
    const QString dropped = work.filePath(QStringLiteral("dropped.xlsx"));
    for (const QString& path : {a, b, dropped}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("source");
    }
    // Makes the fake engine write saved files. The results window's save then has something to
    // copy: "reduced " followed by the source path, as checked at the end.
    engine_.writeSaves = true;
    main_->fileList().clear();
    main_->fileList().append(a);
    main_->fileList().append(b);
    // A fresh fake drops boxes and answers left over from earlier tests. The queued file list
    // would answer any file dialog, which lets the check below tell that none was opened.
    dialogs_ = FakeShellDialogs();
    dialogs_.fileLists.enqueue({dropped});

    // Once the first file's row is in the results, the user drags row 1 over row 2, drops a
    // file on the list and presses the three buttons that add rows.
    bool tried = false;
    QTimer during;
    connect(&during, &QTimer::timeout, this, [&] {
        // Acts once, and only while exactly one result row exists, that is, in the middle of the
        // run after the first file.
        if (tried || !results_ || results_->listView1()->topLevelItemCount() != 1) return;
        tried = true;
        QTreeWidget* list = main_->listView1();
        main_->fileList().selectRow(0);
        main_->ListView1_MouseDown();
        main_->ListView1_ItemClick();
        main_->ListView1_MouseMove(list->visualItemRect(list->topLevelItem(1)).center());
        main_->ListView1_MouseUp();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        main_->ListView1_OLEDragDrop(&drop);
        main_->pushButton(1)->click();
        main_->pushButton(4)->click();
        main_->pushButton(7)->click();
    });
    // With interval 0 the timer fires whenever events are processed. Because the click below
    // blocks until the run ends, the lambda runs only if the run processes events itself.
    during.start(0);
    main_->pushButton(2)->click();
    during.stop();
    engine_.writeSaves = false;

    QVERIFY(tried);
    // None of the drag, the drop or the three add buttons changed the list or opened a dialog
    // during the run.
    QCOMPARE(main_->fileList().texts(), (QStringList{a, b}));
    QVERIFY(dialogs_.fileRequests.isEmpty());
    QVERIFY(dialogs_.inputRequests.isEmpty());
    QVERIFY(dialogs_.boxes.isEmpty());
    QCOMPARE(results_->listView1()->topLevelItem(0)->text(0), a);
    QCOMPARE(results_->listView1()->topLevelItem(1)->text(0), b);

    // Whatever the main list holds by the time of saving, each copy keeps its workbook's name.
    main_->fileList().clear();
    main_->fileList().append(b);
    main_->fileList().append(a);
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // The output folder is given with a trailing separator.
    results_->text1()->setText(out + u'/');
    // pushButton(6) saves a copy for each result row.
    results_->pushButton(6)->click();
    QCOMPARE(dialogs_.boxTexts(), QStringList{"Done."});
    auto contentOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    QCOMPARE(contentOf(out + QStringLiteral("/a-reduced.xlsx")), "reduced " + a.toUtf8());
    QCOMPARE(contentOf(out + QStringLiteral("/b-reduced.xlsx")), "reduced " + b.toUtf8());
    results_->pushButton(8)->click();
}

void TestStartReducing::windowTimersFireWhileTheOfficeWaits() {
    // Each of the office's waits lasts until the window's timer has fired during it.
    const QString slow = root_.filePath(QStringLiteral("slow.xlsx"));
    {
        QFile file(slow);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("source");
    }
    main_->fileList().clear();
    main_->fileList().append(slow);
    QSemaphore ticked;
    std::atomic<int> waits{0};
    std::atomic<int> missed{0};
    // The fake engine calls this at each wait. Its counters are atomic, and it blocks on the
    // semaphore without the event loop, so the timer's tick has to come from the window's own
    // event loop.
    engine_.onWait = [&] {
        ++waits;
        // Drains ticks released before this wait, so only a tick fired during the wait is counted.
        ticked.tryAcquire(ticked.available());  // only ticks from now on count
        // Gives the timer up to 10 s to fire. A wait that ends without a tick counts as missed.
        if (!ticked.tryAcquire(1, 10000)) ++missed;
    };
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ticked.release(); });
    ticker.start(1);
    main_->pushButton(2)->click();
    ticker.stop();
    engine_.onWait = {};

    // One file gives two waits, and every one of them saw at least one tick.
    QCOMPARE(waits.load(), 2);
    QCOMPARE(missed.load(), 0);
    QVERIFY(results_->isVisible());
    results_->pushButton(8)->click();
}

QTEST_MAIN(TestStartReducing)
#include "tst_startreducing.moc"
