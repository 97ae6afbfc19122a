// The trim's bookkeeping against a scripted office: which rows and columns go in which calls,
// what the progress bars show, and which failures are skipped and which leave the routine.

#include <QtTest>

#include "FakeAutomation.h"
#include "RecordingProgress.h"
#include "reduce/WorkbookTrim.h"

// Runs ReduceWorkbook over a FakeWorkbook whose sheets are FakeSheetScript values, then checks
// three things. The first is the workbook's log of clear calls, written as "rows start+count" or
// "cols start+count", with "refused" added when the fake turns a clear down. The second is what
// the progress recorder holds: maxima, values, overall percents, pointer settings and left-alone
// notes. The third is which AutomationError, if any, escapes. The metatype declaration lets
// scripts travel as a data column. Scripts come from the sheet helper, and some tests then switch
// on failure flags or a worksheet hook before the run.
Q_DECLARE_METATYPE(FakeSheetScript)

namespace {

// A bar that refuses a negative maximum, as a real one may.
class PickyProgress : public RecordingProgress {
  public:
    // Throws before the base class records anything, so a refused maximum never reaches the
    // recorded maxima; the negative-maximum test relies on this.
    void setSheetMaximum(int maximum) override {
        if (maximum < 0) throw std::runtime_error("Invalid property value");
        RecordingProgress::setSheetMaximum(maximum);
    }
};

// Fills only the four positions a trim reads. An empty optional for the last row or column is a
// sheet where no such cell was found. Failure flags and the name are not touched here.
FakeSheetScript sheet(std::optional<int> lastRow, std::optional<int> lastCol, int lastUsedRow,
                      int lastUsedCol) {
    FakeSheetScript s;
    s.lastRow = lastRow;
    s.lastCol = lastCol;
    s.lastUsedRow = lastUsedRow;
    s.lastUsedCol = lastUsedCol;
    return s;
}

}  // namespace

// Each slot makes one ReduceWorkbook call on a fresh workbook, except sheetFailuresByRegion, which
// makes two and reuses its recorder for the second.
class TestTrimLogic : public QObject {
    Q_OBJECT

  private slots:
    void oneSheet_data();
    void oneSheet();
    void aMillionRowsGoInOneCall();
    void protectedSheetIsLeftAndTheOthersAreCut();
    void sheetFailuresByRegion();
    void countFailureLeavesTheRoutine();
    void refusedNegativeMaximumIsSkipped();
    void percent_data();
    void percent();
};

// A pass starts one past the found last row or column and runs to the used range's end, so
// sheet(1, 1, 500, 20) gives rows 2+499 and cols 2+19. Each bar maximum is that count minus one.
// Each value is the count, and a closing 0 follows.
void TestTrimLogic::oneSheet_data() {
    QTest::addColumn<FakeSheetScript>("script");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<int>>("maxima");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("A1 only, used to T500")
        << sheet(1, 1, 500, 20) << QStringList{"rows 2+499", "cols 2+19"} << QList<int>{498, 18}
        << QList<int>{499, 19, 0} << QStringList{};
    QTest::newRow("empty sheet") << sheet({}, {}, 40, 9) << QStringList{} << QList<int>{}
                                 << QList<int>{0} << QStringList{};
    QTest::newRow("row found, column not")
        << sheet(5, {}, 40, 9) << QStringList{} << QList<int>{} << QList<int>{0} << QStringList{};
    // Counts of zero make no call but still set both maxima to -1, and only the closing 0 reaches
    // the values.
    QTest::newRow("used range ends at the last cell")
        << sheet(3, 3, 3, 3) << QStringList{} << QList<int>{-1, -1} << QList<int>{0}
        << QStringList{};
    QTest::newRow("used range B5:F12 is cut through its last row and column")
        << sheet(10, 4, 12, 6) << QStringList{"rows 11+2", "cols 5+2"} << QList<int>{1, 1}
        << QList<int>{2, 2, 0} << QStringList{};

    // A refused clear ends the sheet after its first call: the column pass never runs, and the
    // note carries the sheet's name, here Sheet1 since no name is set.
    FakeSheetScript protectedSheet = sheet(3, 1, 1048576, 16384);
    protectedSheet.clearsRefused = true;
    QTest::newRow("protected sheet: one refused call, left as it is")
        << protectedSheet << QStringList{"rows 4+1048573 refused"} << QList<int>{1048572}
        << QList<int>{0} << QStringList{"Sheet1: The sheet is protected."};

    // With the used row unreadable, the row pass makes no call although its maximum is still set,
    // to -3. The column pass starts at column 3 and clears 5 - 2 = 3 columns.
    FakeSheetScript noUsed = sheet(2, 2, 10, 5);
    noUsed.lastUsedRowFails = true;
    QTest::newRow("unreadable used range skips the row pass")
        << noUsed << QStringList{"cols 3+3"} << QList<int>{-3, 2} << QList<int>{3, 0}
        << QStringList{};
}

// Every single-sheet run reports 100 once for the workbook and sets the pointer once, whatever its
// script did.
void TestTrimLogic::oneSheet() {
    QFETCH(FakeSheetScript, script);
    QFETCH(QStringList, calls);
    QFETCH(QList<int>, maxima);
    QFETCH(QList<int>, values);
    QFETCH(QStringList, left);

    FakeWorkbook workbook;
    workbook.sheets = {script};
    RecordingProgress progress;
    ReduceWorkbook(workbook, progress);

    QCOMPARE(workbook.log, calls);
    QCOMPARE(progress.maxima, maxima);
    QCOMPARE(progress.values, values);
    QCOMPARE(progress.overall, QList<int>{100});
    QCOMPARE(progress.pointers, QList<int>{11});
    QCOMPARE(progress.left, left);
}

// 1048576 - 50 rows are cleared in a single call, not in slices, and the yield count stays at 3
// even for over a million rows.
void TestTrimLogic::aMillionRowsGoInOneCall() {
    FakeWorkbook workbook;
    workbook.sheets = {sheet(50, 8, 1048576, 16384)};
    RecordingProgress progress;
    ReduceWorkbook(workbook, progress);

    QCOMPARE(workbook.log, (QStringList{"rows 51+1048526", "cols 9+16376"}));
    // One yield before the sheet and one before each pass's call.
    QCOMPARE(progress.yields, 3);
    QCOMPARE(progress.maxima, (QList<int>{1048525, 16375}));
    QCOMPARE(progress.values, (QList<int>{1048526, 16376, 0}));
}

// The refused second sheet gets one call and a note, and the third sheet is trimmed as usual.
// Overall progress is the rounded share of sheets done: 1/3, 2/3 and 3/3.
void TestTrimLogic::protectedSheetIsLeftAndTheOthersAreCut() {
    FakeWorkbook workbook;
    workbook.sheets = {sheet(2, 2, 9, 9), sheet(2, 2, 9, 9), sheet(2, 2, 9, 9)};
    workbook.sheets[1].clearsRefused = true;
    workbook.sheets[1].name = QStringLiteral("Locked Figures");
    RecordingProgress progress;
    ReduceWorkbook(workbook, progress);

    QCOMPARE(workbook.log,
             (QStringList{"rows 3+7", "cols 3+7", "rows 3+7 refused", "rows 3+7", "cols 3+7"}));
    QCOMPARE(progress.left, QStringList{"Locked Figures: The sheet is protected."});
    QCOMPARE(progress.overall, (QList<int>{33, 67, 100}));
}

void TestTrimLogic::sheetFailuresByRegion() {
    // Sheet 1 is trimmed; fetching sheet 2 then fails silently (the passes' ignoring reaches
    // into the next sheet's start), so sheet 2 is skipped; sheet 3 is empty; after an empty
    // sheet a failure to fetch sheet 4 leaves the routine.
    FakeWorkbook workbook;
    // Sheet 1 alone makes a call, rows 2+4, because its used column ends at its last column. The
    // hook numbers sheets from 1, as the failing indexes 2 and 4 show.
    workbook.sheets = {sheet(1, 1, 5, 1), sheet(1, 1, 5, 1), sheet({}, {}, 1, 1),
                       sheet(1, 1, 5, 1)};
    workbook.onWorksheet = [](int i) {
        if (i == 2 || i == 4) throw AutomationError(QStringLiteral("sheet %1 refused").arg(i));
    };
    RecordingProgress progress;
    try {
        ReduceWorkbook(workbook, progress);
        QFAIL("the failure after an empty sheet should leave the routine");
    } catch (const AutomationError& e) {
        QCOMPARE(e.description(), QStringLiteral("sheet 4 refused"));
    }
    QCOMPARE(workbook.log, QStringList{"rows 2+4"});
    // Percents are reported for sheets 1 to 3, the skipped sheet included, but not for sheet 4,
    // whose fetch throws first.
    QCOMPARE(progress.overall, (QList<int>{25, 50, 75}));

    // The first sheet's start is not covered by any earlier pass.
    FakeWorkbook first;
    first.sheets = {sheet(1, 1, 5, 1)};
    first.onWorksheet = [](int) { throw AutomationError(QStringLiteral("refused")); };
    QVERIFY_THROWS_EXCEPTION(AutomationError, ReduceWorkbook(first, progress));
}

void TestTrimLogic::countFailureLeavesTheRoutine() {
    FakeWorkbook workbook;
    // A failing count throws before any progress event, so nothing is shown for a workbook whose
    // sheets cannot be counted.
    workbook.countFails = true;
    RecordingProgress progress;
    QVERIFY_THROWS_EXCEPTION(AutomationError, ReduceWorkbook(workbook, progress));
    QVERIFY(progress.events.isEmpty());
}

void TestTrimLogic::refusedNegativeMaximumIsSkipped() {
    FakeWorkbook workbook;
    // Rows 3 to 3 leave nothing to clear, so the row maximum of -1 is refused and that pass is
    // dropped. The column pass then clears 4+6 with maximum 5.
    workbook.sheets = {sheet(3, 3, 3, 9)};
    PickyProgress progress;
    ReduceWorkbook(workbook, progress);
    QCOMPARE(workbook.log, QStringList{"cols 4+6"});
    QCOMPARE(progress.maxima, QList<int>{5});
    QCOMPARE(progress.values, (QList<int>{6, 0}));
}

// sheetPercent(i, n) rounds 100 * i / n to a whole number, with exact halves going to the even
// neighbour: 12.5 gives 12 and 37.5 gives 38. 33.3 and 66.7 round the usual way.
void TestTrimLogic::percent_data() {
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("percent");
    QTest::newRow("1 of 4") << 1 << 4 << 25;
    QTest::newRow("1 of 3") << 1 << 3 << 33;
    QTest::newRow("2 of 3") << 2 << 3 << 67;
    QTest::newRow("1 of 8, half to even") << 1 << 8 << 12;
    QTest::newRow("3 of 8, half to even") << 3 << 8 << 38;
    QTest::newRow("1 of 1") << 1 << 1 << 100;
}

void TestTrimLogic::percent() {
    QFETCH(int, i);
    QFETCH(int, n);
    QFETCH(int, percent);
    QCOMPARE(sheetPercent(i, n), percent);
}

QTEST_GUILESS_MAIN(TestTrimLogic)
#include "tst_trimlogic.moc"
