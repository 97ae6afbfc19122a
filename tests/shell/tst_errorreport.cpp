/*
 * These tests cover how failures are turned into message boxes. errorReportText builds the box
 * text from four parts: the description, "\r\n", the handler tag, and "at line" with the step
 * number, followed by kTail. showErrorReport shows that text once, as an OK-only exclamation box
 * titled "Application Error". StepRunner runs numbered steps for one tag and catches whatever a
 * step throws. It shows one box for each failure and then goes on with the next step. Its test
 * method returns the callback's result, or true when the callback throws.
 */
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <stdexcept>

#include "shell/DescribedError.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/ProductSettings.h"
#include "support/FakeShellDialogs.h"

namespace {

// The address is a build setting.
const QString kTail = QStringLiteral("\r\rPlease email screenshot of this message to ") +
                      QString::fromUtf8(kSupportAddress);

}  // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this after every test function, so the German default locale set in
    // stepNumberInPlainDigits never reaches the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void boxText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("expected");

        QTest::newRow("batch run, trim failed")
            << QStringLiteral("Automation error") << QString(errortag::kForm1StartReducing) << 158
            << QStringLiteral(
                   "Automation error\r\nin Brevora2021/08/31.Form1.PushButton2_Click "
                   "at line 158") +
                   kTail;
        // A null description adds nothing, so the text starts directly with "\r\n".
        QTest::newRow("empty description leaves the first line empty")
            << QString() << QString(errortag::kForm2SaveResults) << 130
            << QStringLiteral("\r\nin Brevora2021/08/31.Form2.PushButton6_Click at line 130") +
                   kTail;
        QTest::newRow("folder scan tag")
            << QStringLiteral("Permission denied") << QString(errortag::kAddFolderScan) << 104
            << QStringLiteral(
                   "Permission denied\r\nin DavrinTitle2021/08/31.AddFolder."
                   "GetSubDirectories2016 at line 104") +
                   kTail;
        // The description is copied unchanged: its own "\n" stays, and only the break after it is
        // "\r\n".
        QTest::newRow("description with line breaks and non-ASCII kept as is")
            << QStringLiteral("Datei »Ü.xls«\nfehlt") << QString(errortag::kForm1FormLoad) << 100
            << QStringLiteral(
                   "Datei »Ü.xls«\nfehlt\r\nin Brevora2021/08/31.Form1.Form_Load "
                   "at line 100") +
                   kTail;
    }

    void boxText() {
        QFETCH(QString, description);
        QFETCH(QString, tag);
        QFETCH(int, step);
        QFETCH(QString, expected);

        FakeShellDialogs dialogs;
        showErrorReport(dialogs, description, tag, step);

        // Exactly one box per call; a second box would mean the report was shown twice.
        QCOMPARE(dialogs.boxes.size(), 1);
        QCOMPARE(dialogs.boxes[0].text, expected);
        QCOMPARE(dialogs.boxes[0].title, QStringLiteral("Application Error"));
        QCOMPARE(dialogs.boxes[0].buttons, MessageButtons::Ok);
        QCOMPARE(dialogs.boxes[0].icon, MessageIcon::Exclamation);
    }

    void stepNumberInPlainDigits_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("digits");
        QTest::newRow("100") << 100 << QStringLiteral("100");
        QTest::newRow("single digit, no leading zeros") << 7 << QStringLiteral("7");
        QTest::newRow("no grouping") << 1000 << QStringLiteral("1000");
        QTest::newRow("five digits") << 12345 << QStringLiteral("12345");
    }

    void stepNumberInPlainDigits() {
        QFETCH(int, step);
        QFETCH(QString, digits);
        // A locale with grouping and other symbols must not reach the step number.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = errorReportText(QStringLiteral("x"), errortag::kForm1Help, step);
        // The search includes the "\r\r" that follows the number, so "100" cannot match a prefix
        // of a longer number, and "1000" cannot pass as "1.000".
        QVERIFY2(text.contains(QStringLiteral(" at line ") + digits + QStringLiteral("\r\r")),
                 qPrintable(text));
    }

    // The kind column picks what is thrown. 0 is a DescribedError, whose own text is the
    // description. 1 is a std::exception, whose what() is the description. 2 is an int, which is
    // reported as "Unknown error.".
    void failingStepIsReportedAndHandlerGoesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("described error") << 0 << QStringLiteral("The workbook is locked.");
        QTest::newRow("standard exception") << 1 << QStringLiteral("vector::_M_range_check");
        QTest::newRow("anything else") << 2 << QStringLiteral("Unknown error.");
    }

    void failingStepIsReportedAndHandlerGoesOn() {
        QFETCH(int, kind);
        QFETCH(QString, description);

        FakeShellDialogs dialogs;
        StepRunner run(dialogs, errortag::kForm1StartReducing);
        QStringList done;
        // The failure comes from a routine the step calls, not from the step itself.
        const auto failingRoutine = [&] {
            if (kind == 0) throw DescribedError(QStringLiteral("The workbook is locked."));
            if (kind == 1) throw std::out_of_range("vector::_M_range_check");
            throw 42;
        };
        run.step(158, [&] {
            done << QStringLiteral("158 begun");
            failingRoutine();
            done << QStringLiteral("158 finished");
        });
        run.step(160, [&] { done << QStringLiteral("160"); });

        // "158 finished" is missing because the step body stops at the throw. Step 160 still runs,
        // because the runner handled the failure and returned.
        QCOMPARE(done, (QStringList{QStringLiteral("158 begun"), QStringLiteral("160")}));
        QCOMPARE(dialogs.boxTexts(),
                 QStringList{errorReportText(description, errortag::kForm1StartReducing, 158)});
    }

    void successfulStepsShowNothing() {
        FakeShellDialogs dialogs;
        StepRunner run(dialogs, errortag::kForm1ClearList);
        int ran = 0;
        run.step(100, [&] { ++ran; });
        // When nothing throws, test returns the callback's own result, true or false, and shows no
        // box.
        QVERIFY(run.test(102, [] { return true; }));
        QVERIFY(!run.test(104, [] { return false; }));
        QCOMPARE(ran, 1);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void failingTestGoesOnWithGovernedStep() {
        FakeShellDialogs dialogs;
        StepRunner run(dialogs, errortag::kForm1StartReducing);
        QStringList done;
        // The check whether the user's own office is open fails: the run goes on at the step
        // that check governs, as if it had found nothing open.
        if (run.test(104, []() -> bool { throw DescribedError(QStringLiteral("No access.")); })) {
            run.step(106, [&] { done << QStringLiteral("106"); });
        }
        QCOMPARE(done, QStringList{QStringLiteral("106")});
        QCOMPARE(dialogs.boxTexts(),
                 QStringList{errorReportText(QStringLiteral("No access."),
                                             errortag::kForm1StartReducing, 104)});
    }

    // The same step number runs three times. Runs 1 and 3 throw and run 2 succeeds. The test
    // expects two boxes, in order, and the loop is never cut short.
    void everyFailureGetsItsOwnBox() {
        FakeShellDialogs dialogs;
        StepRunner run(dialogs, errortag::kForm2SaveResults);
        QStringList done;
        for (int k = 1; k <= 3; ++k) {
            run.step(130, [&] {
                if (k != 2) {
                    throw DescribedError(QStringLiteral("copy %1 failed").arg(k));
                }
                done << QStringLiteral("copied %1").arg(k);
            });
        }
        run.step(134, [&] { done << QStringLiteral("Done."); });

        QCOMPARE(done, (QStringList{QStringLiteral("copied 2"), QStringLiteral("Done.")}));
        const QString tag = errortag::kForm2SaveResults;
        QCOMPARE(dialogs.boxTexts(),
                 (QStringList{errorReportText(QStringLiteral("copy 1 failed"), tag, 130),
                              errorReportText(QStringLiteral("copy 3 failed"), tag, 130)}));
    }

    // The inner runner catches and reports its own failure, so the outer step sees a normal
    // return. A second box tagged with the outer tag and step 110 would mean the failure was
    // reported twice.
    void guardedRoutineInsideAStepReportsOnce() {
        FakeShellDialogs dialogs;
        StepRunner outer(dialogs, errortag::kForm1AddFolder);
        bool outerWentOn = false;
        outer.step(110, [&] {
            // A guarded routine called from a step reports its own failure and returns normally.
            StepRunner inner(dialogs, errortag::kAddFolderScan);
            inner.step(104, [] { throw DescribedError(QStringLiteral("Folder vanished.")); });
            outerWentOn = true;
        });
        QVERIFY(outerWentOn);
        QCOMPARE(dialogs.boxTexts(), QStringList{errorReportText(QStringLiteral("Folder vanished."),
                                                                 errortag::kAddFolderScan, 104)});
    }

    void everyTagNamesOneHandler() {
        // Each tag must start with "in " and end with a single space, which is what lets
        // errorReportText join it directly to "at line".
        static const QRegularExpression shape(QStringLiteral(
            "^in (Brevora|DavrinTitle)2021/08/31\\.(Form1|Form2|AddFolder)\\.[A-Za-z0-9_]+ $"));
        QSet<QString> seen;
        for (const QLatin1StringView tag : errortag::kAll) {
            QVERIFY2(shape.match(tag).hasMatch(), qPrintable(QString(tag)));
            QVERIFY2(!seen.contains(tag), qPrintable(QString(tag)));
            seen.insert(tag);
        }
        // The set rejects duplicates, and the count fixes the number of distinct tags at 13.
        QCOMPARE(seen.size(), 13);
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
