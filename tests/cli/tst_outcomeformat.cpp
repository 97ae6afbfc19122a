// What quillmarsh-reduce prints for each file and for the whole run, in both formats.

#include <QLocale>
#include <QTest>

#include "cli/OutcomeFormat.h"

namespace {

// Builds a successful outcome whose values exercise the edge cases: a size past 32 bits, non-ASCII
// names, a duration that needs rounding, and two sheets, one of them left uncut with a reason.
FileOutcome reduced() {
    FileOutcome o;
    o.source = QStringLiteral("in/Quarterly Report ä.xlsx");
    o.output = QStringLiteral("/out/Quarterly Report ä-reduced.xlsx");
    o.bytesBefore = 5000000000;  // past 32 bits: still a plain integer
    o.bytesAfter = 7168;
    // The JSON line writes this as 2.346, so the tests pin rounding to three decimals.
    o.seconds = 2.34567;
    o.engine = QStringLiteral("LibreOffice");
    o.formatNote = QStringLiteral("saved in another format");
    // The first count is the cell formats and the second the named styles, as the expected JSON
    // shows: cell_formats 60000, named_styles 4000.
    o.formatsBefore = FormatCounts{60000, 4000};
    o.formatsAfter = FormatCounts{12, 3};
    // Each entry holds, in order, the sheet number, its name, rows cut, columns cut and the reason
    // it was left uncut, which is empty when the sheet was cut.
    o.sheets = {{1, QStringLiteral("Sales"), 2997, 28, {}},
                {2, QStringLiteral("Notes ä"), 0, 0, QStringLiteral("The sheet is protected.")}};
    return o;
}

// Builds an outcome that carries an error and has no output, format counts or sheets.
FileOutcome failed() {
    FileOutcome o;
    o.source = QStringLiteral("notes.xls");
    o.bytesBefore = 36;
    // The JSON line writes null for bytes_after and bytes_saved here, and jsonReadsBack expects -1
    // when it is read back.
    o.bytesAfter = 36;  // not shown: a failed file has no size after
    o.seconds = 0.5;
    o.engine = QStringLiteral("LibreOffice");
    // The quotes and trailing newline test the JSON escaping, while the text line keeps them as
    // they are.
    o.error = QStringLiteral("The \"file\" could not be opened.\n");
    return o;
}

}  // namespace

class TestOutcomeFormat : public QObject {
    Q_OBJECT

  private slots:
    // Sets the default locale before any test runs, so output formatted through the default locale
    // matches the US English strings expected below.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Keys come out in alphabetical order, and a field with no value is written as null, never
    // left out; bytes_saved is derived as 5000000000 - 7168 = 4999992832, and grew is false
    // because the size after is smaller.
    void jsonLines() {
        QCOMPARE(
            outcomeJsonLine(reduced()),
            QStringLiteral("{\"bytes_after\":7168,\"bytes_before\":5000000000,\"bytes_saved\":"
                           "4999992832,\"engine\":\"LibreOffice\",\"error\":null,\"format_note\":"
                           "\"saved in another format\",\"formats_after\":{\"cell_formats\":12,"
                           "\"named_styles\":3},\"formats_before\":{\"cell_formats\":60000,"
                           "\"named_styles\":4000},\"formats_left\":null,\"grew\":false,"
                           "\"grew_because\":null,\"output\":\"/out/"
                           "Quarterly Report ä-reduced.xlsx\",\"seconds\":2.346,\"sheets\":[{"
                           "\"columns_cut\":28,\"left_uncut\":null,\"name\":\"Sales\","
                           "\"rows_cut\":2997,\"sheet\":1},{\"columns_cut\":0,\"left_uncut\":"
                           "\"The sheet is protected.\",\"name\":\"Notes ä\",\"rows_cut\":0,"
                           "\"sheet\":2}],\"source\":\"in/Quarterly Report ä.xlsx\","
                           "\"type\":\"file\"}"));
        // Quotes and line breaks are escaped: still one line.
        QCOMPARE(outcomeJsonLine(failed()),
                 QStringLiteral(
                     "{\"bytes_after\":null,\"bytes_before\":36,\"bytes_saved\":null,\"engine\":"
                     "\"LibreOffice\",\"error\":\"The \\\"file\\\" could not be opened.\\n\","
                     "\"format_note\":null,\"formats_after\":null,\"formats_before\":null,"
                     "\"formats_left\":null,\"grew\":null,\"grew_because\":null,"
                     "\"output\":null,\"seconds\":0.5,\"sheets\":[],"
                     "\"source\":\"notes.xls\","
                     "\"type\":\"file\"}"));
    }

    // A copy larger than its source saved a negative number of bytes, as the summary counts it.
    void jsonLineOfACopyThatGrew() {
        // Only the sizes, engine and reason are set, so the format fields and sheets are written
        // as null or empty; 14000 - 14500 gives bytes_saved -500 and grew true.
        FileOutcome o;
        o.source = QStringLiteral("tiny.ods");
        o.output = QStringLiteral("/out/tiny-reduced.ods");
        o.bytesBefore = 14000;
        o.bytesAfter = 14500;
        // A whole number of seconds is written as 1, not 1.000.
        o.seconds = 1;
        o.engine = QStringLiteral("LibreOffice");
        o.grewBecause = QStringLiteral("LibreOffice writes this format less compactly");
        QCOMPARE(
            outcomeJsonLine(o),
            QStringLiteral(
                "{\"bytes_after\":14500,\"bytes_before\":14000,\"bytes_saved\":-500,"
                "\"engine\":\"LibreOffice\",\"error\":null,\"format_note\":null,"
                "\"formats_after\":null,\"formats_before\":null,\"formats_left\":null,"
                "\"grew\":true,\"grew_because\":\"LibreOffice writes this format "
                "less compactly\",\"output\":\"/out/tiny-reduced.ods\",\"seconds\":1,\"sheets\":[],"
                "\"source\":\"tiny.ods\",\"type\":\"file\"}"));
    }

    // Writes each outcome to a JSON line, parses it back and checks every field survives,
    // including the case of a copy that grew.
    void jsonReadsBack() {
        FileOutcome grew = reduced();
        // One byte larger than the source is enough to make grew() true.
        grew.bytesAfter = grew.bytesBefore + 1;
        grew.grewBecause = QStringLiteral("LibreOffice writes this format less compactly");
        for (const FileOutcome& original : {reduced(), failed(), grew}) {
            FileOutcome back;
            QVERIFY(outcomeFromJsonLine(outcomeJsonLine(original).toUtf8(), back));
            QCOMPARE(back.source, original.source);
            QCOMPARE(back.output, original.output);
            QCOMPARE(back.bytesBefore, original.bytesBefore);
            // A failed outcome wrote null for bytes_after, which reads back as -1 and not as the
            // 36 stored in failed().
            QCOMPARE(back.bytesAfter, original.failed() ? -1 : original.bytesAfter);
            QCOMPARE(back.error, original.error);
            QCOMPARE(back.formatNote, original.formatNote);
            QCOMPARE(back.engine, original.engine);
            QCOMPARE(back.formatsBefore, original.formatsBefore);
            QCOMPARE(back.formatsAfter, original.failed() ? std::nullopt : original.formatsAfter);
            QCOMPARE(back.formatsLeft, original.formatsLeft);
            QCOMPARE(back.grew(), original.grew());
            QCOMPARE(back.grewBecause, original.grewBecause);
            QCOMPARE(back.sheets.size(), original.sheets.size());
            for (int i = 0; i < back.sheets.size(); ++i) {
                QCOMPARE(back.sheets[i].sheet, original.sheets[i].sheet);
                QCOMPARE(back.sheets[i].name, original.sheets[i].name);
                QCOMPARE(back.sheets[i].leftUncut, original.sheets[i].leftUncut);
                QCOMPARE(back.sheets[i].rowsCut, original.sheets[i].rowsCut);
                QCOMPARE(back.sheets[i].columnsCut, original.sheets[i].columnsCut);
            }
        }
        FileOutcome ignored;
        // Parsing must fail on a summary line (type is not "file"), on text that is not JSON and
        // on empty input.
        QVERIFY(!outcomeFromJsonLine("{\"type\":\"summary\",\"files\":1}", ignored));
        QVERIFY(!outcomeFromJsonLine("not json", ignored));
        QVERIFY(!outcomeFromJsonLine("", ignored));
    }

    // A text line is tab-separated: the source, the size before, the size after, and then either
    // the output path or, when checking, what would be saved.
    void textLines() {
        // 5000000000 bytes is about 4.657 GiB, shown as 4.66 GB, and 7168 / 1024 = 7 gives 7 KB.
        QCOMPARE(outcomeTextLine(reduced(), false),
                 QStringLiteral("in/Quarterly Report ä.xlsx\t4.66 GB\t7 KB\t/out/Quarterly "
                                "Report ä-reduced.xlsx"));
        // With no output and check on, the last field lists the bytes that would be saved, then
        // each sheet's cuts, then the before and after format counts.
        FileOutcome checked = reduced();
        checked.output.clear();
        QCOMPARE(outcomeTextLine(checked, true),
                 QStringLiteral("in/Quarterly Report ä.xlsx\t4.66 GB\t7 KB\twould save 4.66 GB "
                                "(sheet \"Sales\": 2997 rows, 28 columns; sheet \"Notes ä\": 0 "
                                "rows, 0 columns); cell formats 60000 to 12, named styles 4000 "
                                "to 3"));
        // Equal sizes give "would save nothing", a sheet with an empty name is shown by its
        // number, and the format counts are left out once formatsBefore is empty.
        FileOutcome nothingToSave = checked;
        nothingToSave.bytesBefore = nothingToSave.bytesAfter = 7168;
        nothingToSave.sheets = {{1, {}, 0, 0, {}}};  // a sheet whose name could not be read
        nothingToSave.formatsBefore.reset();         // not counted: nothing said about them
        QCOMPARE(outcomeTextLine(nothingToSave, true),
                 QStringLiteral("in/Quarterly Report ä.xlsx\t7 KB\t7 KB\twould save nothing "
                                "(sheet 1: 0 rows, 0 columns)"));
        // A failed file gets an empty size-after field and "error:" plus the message, newline
        // included, and the line is the same whether or not it is a check.
        for (bool check : {false, true}) {
            QCOMPARE(outcomeTextLine(failed(), check),
                     QStringLiteral("notes.xls\t36 Bytes\t\terror: The \"file\" could not be "
                                    "opened.\n"));
        }
    }

    // Each standard-error note begins with the source path, the format note comes before the sheet
    // notes, and a sheet that was cut gives no note.
    void notesForStandardError() {
        QCOMPARE(fileNotes(reduced()),
                 (QStringList{QStringLiteral("in/Quarterly Report ä.xlsx: saved in another format"),
                              QStringLiteral("in/Quarterly Report ä.xlsx: sheet \"Notes ä\" was "
                                             "left as it is: The sheet is protected.")}));
        // A file that failed was not saved in any format.
        FileOutcome failedSave = reduced();
        // Setting an error drops the format note but keeps the note about the uncut sheet.
        failedSave.error = QStringLiteral("disk full");
        QCOMPARE(fileNotes(failedSave),
                 QStringList{QStringLiteral("in/Quarterly Report ä.xlsx: sheet \"Notes ä\" was "
                                            "left as it is: The sheet is protected.")});
        QCOMPARE(fileNotes(failed()), QStringList{});
        // Formats that had to stay as they are.
        FileOutcome formatsLeft = reduced();
        formatsLeft.sheets.clear();
        formatsLeft.formatNote.clear();
        // With no sheets and no format note, the only note left is the reason the cell formats
        // were kept.
        formatsLeft.formatsLeft = QStringLiteral("The workbook has no styles part.");
        QCOMPARE(fileNotes(formatsLeft),
                 QStringList{QStringLiteral("in/Quarterly Report ä.xlsx: the cell formats were "
                                            "left as they are: The workbook has no styles part.")});
        // A copy larger than its source, with and without a known reason, saved or checked.
        FileOutcome grew = formatsLeft;
        grew.formatsLeft.clear();
        // This is the same one-byte growth as in jsonReadsBack, now checked through the notes.
        grew.bytesAfter = grew.bytesBefore + 1;
        grew.grewBecause = QStringLiteral("LibreOffice writes this format less compactly");
        // When there is an output, the note names the output path rather than the source and puts
        // the reason in parentheses.
        QCOMPARE(fileNotes(grew),
                 QStringList{QStringLiteral("/out/Quarterly Report ä-reduced.xlsx is larger than "
                                            "its source (LibreOffice writes this format less "
                                            "compactly)")});
        // With no output and no reason, the note names the source, says "would be" and adds no
        // parentheses.
        grew.output.clear();
        grew.grewBecause.clear();
        QCOMPARE(fileNotes(grew),
                 QStringList{QStringLiteral("in/Quarterly Report ä.xlsx: the reduced copy would "
                                            "be larger than its source")});
        // An error suppresses the note about growth as well, which leaves no notes at all.
        grew.error = QStringLiteral("disk full");
        QCOMPARE(fileNotes(grew), QStringList{});
    }

    // Both rows share the same counts and sizes and differ only in check mode and interruptedBy.
    void summaries_data() {
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("interruptedBy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        // In JSON, bytes_saved is 900 - 100 = 800 and the count key is "reduced"; the text line
        // leaves out the 2 files not started when the run was not interrupted.
        QTest::newRow("reduce") << false << 0 << QStringLiteral("3 reduced, 1 failed")
                                << QStringLiteral(
                                       "{\"bytes_after\":100,\"bytes_before\":900,"
                                       "\"bytes_saved\":800,\"failed\":1,\"files\":6,"
                                       "\"interrupted\":false,\"not_started\":2,\"reduced\":3,"
                                       "\"seconds\":12.5,\"type\":\"summary\"}");
        // A nonzero interruptedBy sets interrupted to true and adds the "interrupted:" prefix and
        // the not-started count to the text, and check mode renames the count key to "checked".
        QTest::newRow("check, interrupted")
            << true << 2 << QStringLiteral("interrupted: 3 checked, 1 failed, 2 not started")
            << QStringLiteral(
                   "{\"bytes_after\":100,\"bytes_before\":900,\"bytes_saved\":800,\"checked\":3,"
                   "\"failed\":1,\"files\":6,\"interrupted\":true,\"not_started\":2,\"seconds\":"
                   "12.5,\"type\":\"summary\"}");
    }
    void summaries() {
        QFETCH(bool, check);
        QFETCH(int, interruptedBy);
        RunSummary summary;
        summary.files = 6;
        summary.succeeded = 3;
        summary.failed = 1;
        summary.notStarted = 2;
        summary.check = check;
        summary.interruptedBy = interruptedBy;
        summary.bytesBefore = 900;
        summary.bytesAfter = 100;
        summary.seconds = 12.5;
        // Compares the result with the "text" column of the current data row.
        QTEST(summaryTextLine(summary), "text");
        QTEST(summaryJsonLine(summary), "json");
    }
};

// No application object is created, so these tests need neither a GUI nor an event loop.
QTEST_APPLESS_MAIN(TestOutcomeFormat)
#include "tst_outcomeformat.moc"
