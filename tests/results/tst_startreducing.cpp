// The two windows together: "Start Reducing" fills the results window and shows it in place of
// the main window; "< Back" returns, and a second run replaces the first run's results.

#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "reduce/FakeAutomation.h"
#include "results/Form2.h"
#include "shell/Form1.h"
#include "shell/HomePage.h"
#include "support/FakeShellDialogs.h"

namespace {

class NeverSeven : public RandomNumbers {
  public:
    int oneToHundred() override { return 50; }
};

}  // namespace

class TestStartReducing : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void runShowsResultsAndBackReturns();
    void emptyListKeepsTheMainWindow();

  private:
    void makeWindows();

    QTemporaryDir root_;
    FakeShellDialogs dialogs_;
    FakeEngine engine_;
    NeverSeven random_;
    int ended_ = 0;
    int resultsLoads_ = 0;
    std::unique_ptr<Form1> main_;
    std::unique_ptr<Form2> results_;
};

void TestStartReducing::initTestCase() {
    QVERIFY(root_.isValid());
    qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.filePath(QStringLiteral("config"))));
    qputenv("TEMP", QFile::encodeName(root_.path()));
    makeWindows();
}

void TestStartReducing::makeWindows() {
    auto results = [this]() -> BatchResults& {
        if (!results_) {
            ++resultsLoads_;
            results_ = std::make_unique<Form2>(
                Form2Services{dialogs_, root_.path(), [this] { return main_->fileList().texts(); },
                              [this] { main_->show(); }, [this] { ++ended_; }});
            results_->Form_Load();
        }
        return *results_;
    };
    main_ = std::make_unique<Form1>(Form1Services{dialogs_, engine_, root_.path(), random_,
                                                  [] { return QPoint(0, 330); },
                                                  [this] { ++ended_; }, results});
    QVERIFY(main_->Form_Load());
    main_->show();
}

void TestStartReducing::runShowsResultsAndBackReturns() {
    main_->fileList().append(root_.filePath(QStringLiteral("a.xls")));
    main_->fileList().append(root_.filePath(QStringLiteral("b.xlsx")));
    main_->pushButton(2)->click();

    QVERIFY(results_);
    QVERIFY(results_->isVisible());
    QVERIFY(!main_->isVisible());
    QCOMPARE(results_->listView1()->topLevelItemCount(), 2);
    QCOMPARE(results_->listView1()->topLevelItem(1)->text(0), root_.filePath("b.xlsx"));
    QCOMPARE(results_->mColFiles.size(), 2);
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
    QCOMPARE(resultsLoads_, 1);  // loaded once, at its first use
    QCOMPARE(ended_, 0);
    results_->pushButton(8)->click();
}

void TestStartReducing::emptyListKeepsTheMainWindow() {
    main_->fileList().clear();
    dialogs_.boxes.clear();
    main_->pushButton(2)->click();
    QCOMPARE(dialogs_.boxTexts(), QStringList{"No files added."});
    QVERIFY(main_->isVisible());
}

QTEST_MAIN(TestStartReducing)
#include "tst_startreducing.moc"
