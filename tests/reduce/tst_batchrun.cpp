// "Start Reducing" end to end: the steps around each workbook against a scripted office (order,
// error reports, the guard against a second run), and one run against the real office.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeAutomation.h"
#include "OfficeProcesses.h"
#include "RecordingProgress.h"
#include "WorkbookMaker.h"
#include "reduce/BatchRun.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "shell/ErrorReport.h"
#include "support/FakeShellDialogs.h"

namespace {

// Records every mouse pointer, percent and text the run sets, in order, so tests compare whole
// sequences rather than final states. queuedFile is 1-based: number 1 returns files.at(0), so a 0
// from the run would be out of range. yield calls onYield only when a test has set it, which lets
// a test act in the middle of a run.
class FakeMainWindow : public BatchMainWindow {
  public:
    // The queue the run walks through queuedFileCount and queuedFile.
    QStringList files;
    QList<int> pointers;
    QList<int> values;
    QStringList texts;
    RecordingProgress progress;
    bool hidden = false;
    // Runs at each yield; secondClickDuringARunDoesNothing uses it to click again while the first
    // run is still going.
    std::function<void()> onYield;

    int queuedFileCount() override { return static_cast<int>(files.size()); }
    QString queuedFile(int number) override { return files.at(number - 1); }
    void setMousePointer(int pointer) override { pointers << pointer; }
    void setOverallValue(int percent) override { values << percent; }
    void setOverallText(const QString& text) override { texts << text; }
    ReduceProgress& trimProgress() override { return progress; }
    void yield() override {
        if (onYield) onYield();
    }
    void hideWindow() override { hidden = true; }
};

// uses counts each time the run asks for the results window, so a test can prove that an early
// stop never touched it. addRow returns the new row count as a 1-based row number, which
// setSizeBefore and setSizeAfter then turn back into an index with row - 1.
class FakeResults : public BatchResults {
  public:
    int uses = 0;
    QList<QStringList> rows;  // source, before, after
    QStringList workingCopies;
    bool shown = false;

    void removeAllRows() override { rows.clear(); }
    void newWorkingCopyList() override { workingCopies.clear(); }
    int addRow(const QString& source) override {
        rows << QStringList{source, QString(), QString()};
        // After removeAllRows the first addRow returns 1, which matches the row - 1 indexing
        // below.
        return static_cast<int>(rows.size());
    }
    void setSizeBefore(int row, const QString& text) override { rows[row - 1][1] = text; }
    void setSizeAfter(int row, const QString& text) override { rows[row - 1][2] = text; }
    // Stored as "row: reason", so an empty reason on the first row gives "1: ", which is what
    // aCopyLargerThanItsSourceIsMarked compares.
    void markLarger(int row, const QString& reason) override {
        marked << QStringLiteral("%1: %2").arg(row).arg(reason);
    }
    QStringList marked;  // "row: reason"
    void appendWorkingCopy(const QString&, const QString& path) override { workingCopies << path; }
    void showWindow() override { shown = true; }
};

// Wires the fakes into one BatchRun. The results lambda counts each request in results.uses. The
// folder lambda hands out temp.path(), so working copies land in a folder the test owns. run is
// declared last, so it is destroyed before the fakes its lambdas reach through this.
struct Harness {
    FakeShellDialogs dialogs;
    FakeMainWindow main;
    FakeResults results;
    QTemporaryDir temp;
    std::unique_ptr<BatchRun> run;

    explicit Harness(SpreadsheetEngine& engine) {
        run = std::make_unique<BatchRun>(BatchRunServices{engine, dialogs, main,
                                                          [this]() -> BatchResults& {
                                                              ++results.uses;
                                                              return results;
                                                          },
                                                          [this] { return temp.path(); }});
    }
};

// The start of the second line of every error report;
// failedOpenIsReportedStepByStepAndTheRunGoesOn builds each expected line as this plus "at line
// N".
QString tag() { return QStringLiteral("in Brevora2021/08/31.Form1.PushButton2_Click "); }

// A small file that a scripted office takes for a workbook.
QString someFile(const QTemporaryDir& dir, const QString& name) {
    // Ten bytes exactly; the "10 Bytes" size in the failed-open row comes from here. qFatal stops
    // the whole test program, because a run against a missing file would test nothing.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("0123456789") != 10) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

}  // namespace

class TestBatchRun : public QObject {
    Q_OBJECT

  private slots:
    void emptyListSaysNoFilesAdded();
    void noToTheWarningChangesNothing();
    void reducesEveryFileInItsOwnInstance();
    void aCopyLargerThanItsSourceIsMarked_data();
    void aCopyLargerThanItsSourceIsMarked();
    void failedOpenIsReportedStepByStepAndTheRunGoesOn();
    void secondClickDuringARunDoesNothing();
    void realOfficeRun();
};

// With an empty queue the run shows one Ok box and resets pointer, bar and text to 0, 0 and
// "Progress Bar". It never asks for the results window, never creates an instance, and mReducing
// stays false afterwards.
void TestBatchRun::emptyListSaysNoFilesAdded() {
    FakeEngine engine;
    Harness h(engine);
    h.run->PushButton2_Click();
    QCOMPARE(h.dialogs.boxTexts(), QStringList{"No files added."});
    QCOMPARE(h.dialogs.boxes.first().buttons, MessageButtons::Ok);
    QCOMPARE(h.results.uses, 0);  // the results window is not touched
    QCOMPARE(h.main.pointers, QList<int>{0});
    QCOMPARE(h.main.values, QList<int>{0});
    QCOMPARE(h.main.texts, QStringList{"Progress Bar"});
    QVERIFY(!h.run->mReducing);
    QVERIFY(!engine.calls.contains(QStringLiteral("create")));
}

// userRunning makes the engine report an office the user has open, so the run warns first. A No
// leaves no trace: no pointer, value or text is set and no results window is taken. The same
// harness then answers Yes to show that the warning alone decides.
void TestBatchRun::noToTheWarningChangesNothing() {
    FakeEngine engine;
    engine.userRunning = true;
    Harness h(engine);
    QTemporaryDir sources;
    h.main.files = {someFile(sources, QStringLiteral("a.xls"))};
    h.dialogs.answers.enqueue(MessageAnswer::No);
    h.run->PushButton2_Click();
    QCOMPARE(h.dialogs.boxes.size(), 1);
    QVERIFY(h.dialogs.boxes.first().text.startsWith(QStringLiteral("LibreOffice may be open.")));
    QCOMPARE(h.results.uses, 0);
    QVERIFY(h.main.pointers.isEmpty() && h.main.values.isEmpty() && h.main.texts.isEmpty());
    QVERIFY(!h.run->mReducing);

    // Yes runs it, in fresh instances of its own.
    h.dialogs.answers.enqueue(MessageAnswer::Yes);
    h.run->PushButton2_Click();
    QVERIFY(h.results.shown);
    QCOMPARE(engine.calls.count(QStringLiteral("create")), 1);
}

// The expected call list shows one attach for the whole run and, per file, a create, a read-only
// open (editable=0) and a quit, each followed by a wait. 3000 bytes is shown as "3 KB". With two
// files the bar goes 50 then 100, then back to 0 at the end.
void TestBatchRun::reducesEveryFileInItsOwnInstance() {
    FakeEngine engine;
    Harness h(engine);
    QTemporaryDir sources;
    const QString a = sources.filePath(QStringLiteral("a.xls"));
    const QString b = sources.filePath(QStringLiteral("Book.XLSX"));
    for (const QString& f : {a, b}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3000, 'x'));
    }
    h.main.files = {a, b};
    h.run->PushButton2_Click();

    QCOMPARE(h.dialogs.boxes.size(), 0);
    QCOMPARE(engine.calls,
             (QStringList{"attach", "create", QStringLiteral("open %1 editable=0").arg(a), "wait",
                          "quit", "wait", "create", QStringLiteral("open %1 editable=0").arg(b),
                          "wait", "quit", "wait"}));
    QCOMPARE(h.results.rows.size(), 2);
    QCOMPARE(h.results.rows[0].mid(0, 2), (QStringList{a, "3 KB"}));
    QCOMPARE(h.results.workingCopies.size(), 2);
    // Working copies: tovrel, eight digits 1 to 9, the source's own extension, in TEMP.
    const QRegularExpression shape(QStringLiteral("^tovrel[1-9]{8}\\.(xls|XLSX)$"));
    for (const QString& copy : h.results.workingCopies) {
        QCOMPARE(QFileInfo(copy).absolutePath(), h.temp.path());
        QVERIFY2(shape.match(QFileInfo(copy).fileName()).hasMatch(), qPrintable(copy));
    }
    QVERIFY(h.results.workingCopies[1].endsWith(QStringLiteral(".XLSX")));
    QVERIFY(h.results.workingCopies[0] != h.results.workingCopies[1]);
    // Percent done after each file: 1 of 2 gives 50 and 2 of 2 gives 100; the final 0 is the
    // reset.
    QCOMPARE(h.main.values, (QList<int>{50, 100, 0}));
    QCOMPARE(h.main.texts,
             (QStringList{"Processing: a.xls", "Processing: Book.XLSX", "Progress Bar"}));
    // Two 11s per file, then 0 once the run is over.
    QCOMPARE(h.main.pointers, (QList<int>{11, 11, 11, 11, 0}));
    QVERIFY(h.results.shown && h.main.hidden);
    QVERIFY(!h.run->mReducing);
}

void TestBatchRun::aCopyLargerThanItsSourceIsMarked_data() {
    QTest::addColumn<int>("sourceBytes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("marked");
    const QString office = QStringLiteral("LibreOffice writes this format less compactly");
    // The scripted save writes "reduced " and the source's path: some 60 bytes.
    QTest::newRow("larger, with the engine's reason") << 3 << office << QStringList{"1: " + office};
    QTest::newRow("larger, no reason known") << 3 << QString() << QStringList{"1: "};
    // 3000 bytes is more than the scripted save writes, so nothing is marked even though the
    // engine has a reason ready.
    QTest::newRow("smaller") << 3000 << office << QStringList();
}

// writeSaves makes the scripted save write a real file, so the run can compare the copy's size
// with the source's; largerReason is the text the engine offers for a larger copy.
void TestBatchRun::aCopyLargerThanItsSourceIsMarked() {
    QFETCH(int, sourceBytes);
    QFETCH(QString, reason);
    QFETCH(QStringList, marked);
    FakeEngine engine;
    engine.writeSaves = true;
    engine.largerReason = reason;
    Harness h(engine);
    QTemporaryDir sources;
    const QString a = sources.filePath(QStringLiteral("a.ods"));
    QFile file(a);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(sourceBytes, 'x'));
    file.close();
    h.main.files = {a};
    h.run->PushButton2_Click();

    QCOMPARE(h.dialogs.boxes.size(), 0);
    QCOMPARE(h.results.marked, marked);
}

// openFails makes every open fail. For each of the two files the run reports the open and then
// each later step that would need the instance or the workbook, seven boxes per file, fourteen in
// all, and still goes on to the second file.
void TestBatchRun::failedOpenIsReportedStepByStepAndTheRunGoesOn() {
    FakeEngine engine;
    engine.openFails = true;
    Harness h(engine);
    QTemporaryDir sources;
    const QString a = someFile(sources, QStringLiteral("a.xls"));
    h.main.files = {a, someFile(sources, QStringLiteral("b.xls"))};
    h.run->PushButton2_Click();

    // Each file: the open (152) and every later step that needs the instance or the workbook.
    QStringList lines;
    for (const auto& box : h.dialogs.boxes) {
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, MessageIcon::Exclamation);
        // The second CRLF-separated line of the box text, cut at any lone carriage return after
        // it, leaves just the tag and "at line N".
        lines << box.text.section(QStringLiteral("\r\n"), 1, 1).section(u'\r', 0, 0);
    }
    QStringList expected;
    for (int file = 0; file < 2; ++file) {
        for (int step : {152, 154, 158, 160, 164, 166, 168}) {
            expected << tag() + QStringLiteral("at line %1").arg(step);
        }
    }
    QCOMPARE(lines, expected);
    QVERIFY(h.dialogs.boxes.first().text.startsWith(QStringLiteral("open refused\r\n")));
    // Every row is there, in order, with an empty size for what was not measured.
    QCOMPARE(h.results.rows.size(), 2);
    // The size before is measured from the file itself; the size after stays empty because nothing
    // was saved.
    QCOMPARE(h.results.rows[0], (QStringList{a, "10 Bytes", ""}));
    QCOMPARE(h.results.workingCopies.size(), 2);
    // No empty reserved file stays behind to be saved as if it were a result.
    for (const QString& copy : h.results.workingCopies) QVERIFY(!QFile::exists(copy));
    QVERIFY(h.results.shown && h.main.hidden);
}

void TestBatchRun::secondClickDuringARunDoesNothing() {
    FakeEngine engine;
    Harness h(engine);
    QTemporaryDir sources;
    h.main.files = {someFile(sources, QStringLiteral("a.xls"))};
    int nested = 0;
    // nested lets only the first yield click again, so the inner click lands while the outer run
    // is still reducing; it must add no instance and no row.
    h.main.onYield = [&] {
        if (nested++ == 0) h.run->PushButton2_Click();
    };
    h.run->PushButton2_Click();
    QCOMPARE(engine.calls.count(QStringLiteral("create")), 1);
    QCOMPARE(h.results.rows.size(), 1);
    QVERIFY(!h.run->mReducing);
}

// Builds an .xls and an .ods with a range filled to row 4000 and column 12, then runs the real
// engine over both. Each row must show both sizes, the .xls copy must be smaller than its source,
// and the source must keep its size. No office process may remain, and the copy must read back
// with its filter, value and formula.
void TestBatchRun::realOfficeRun() {
    QTemporaryDir work;
    SheetSpec sheet;
    sheet.cells = {{1, 1, QStringLiteral("Item")}, {2, 1, 3.5}, {2, 2, QStringLiteral("=A2*2")}};
    sheet.filled = {{1, 1, 4000, 12}};
    const QString xls = work.filePath(QStringLiteral("stock list.xls"));
    const QString ods = work.filePath(QStringLiteral("plan.ods"));
    {
        WorkbookMaker maker;
        maker.make(xls, {sheet});
        maker.make(ods, {sheet});
    }
    const qint64 xlsSize = QFileInfo(xls).size();

    LibreOfficeOptions options;
    options.waitDuration = std::chrono::milliseconds(50);
    auto engine = makeLibreOfficeEngine(options);
    Harness h(*engine);
    h.main.files = {xls, ods};
    h.run->PushButton2_Click();

    QCOMPARE(h.dialogs.boxes.size(), 0);
    QCOMPARE(h.results.rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!h.results.rows[i][1].isEmpty());
        QVERIFY(!h.results.rows[i][2].isEmpty());
        QVERIFY(QFileInfo(h.results.workingCopies[i]).size() > 1);
    }
    QVERIFY(QFileInfo(h.results.workingCopies[0]).size() < xlsSize);
    // The source itself is left as it was: only the working copy is reduced.
    QCOMPARE(QFileInfo(xls).size(), xlsSize);
    QVERIFY(ourOfficeProcesses().isEmpty());

    WorkbookMaker reader;
    const auto copy = reader.read(h.results.workingCopies[0]);
    QCOMPARE(copy.filter, QStringLiteral("MS Excel 97"));
    QCOMPARE(copy.cells[0][1].mid(0, 2), (QStringList{"3.5", "=A2*2"}));
}

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
