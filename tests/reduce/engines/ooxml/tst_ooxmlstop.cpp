// A program asked to end abandons the workbook the OOXML engine is streaming: the save fails at
// once with the reason and leaves nothing at the target. The signal stays recorded for the rest
// of the process, so this test has an executable of its own.

#include <signal.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "reduce/ReduceProgress.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/ooxml/PackageBuilder.h"
#include "shell/TerminationSignals.h"

class TestOoxmlStop : public QObject {
    Q_OBJECT

  private slots:
    void aSignalStopsTheSave() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("book.xlsx"));
        const QString target = dir.filePath(QStringLiteral("cut.xlsx"));
        // Values in three rows and formatted rows to 3000: the sheet is written anew.
        QByteArray rows;
        for (int r = 1; r <= 3000; ++r) {
            const QByteArray n = QByteArray::number(r);
            rows += r <= 3 ? "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>1</v></c></row>"
                           : "<row r=\"" + n + "\" ht=\"30\" customHeight=\"1\"/>";
        }
        PackageBuilder book;
        book.sheets.append(
            {QStringLiteral("Sheet1"), worksheetXml("<sheetData>" + rows + "</sheetData>"), {}});
        writeZip(source, book.entries());

        auto application = makeOoxmlEngine()->createApplication();
        Workbook& workbook = application->openWorkbook(source, false);
        NoProgress progress;
        ReduceWorkbook(workbook, progress);
        installTerminationHandlers();
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(pendingTerminationSignal(), SIGTERM);
        QString error;
        try {
            workbook.saveAs(target);
        } catch (const AutomationError& e) {
            error = describe(e);
        }
        QCOMPARE(error, QStringLiteral("%1 could not be written: The work was stopped: the program "
                                       "was asked to end.")
                            .arg(target));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("book.xlsx")});
    }
};

QTEST_GUILESS_MAIN(TestOoxmlStop)
#include "tst_ooxmlstop.moc"
