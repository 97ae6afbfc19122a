// What a real LibreOffice reads from the OOXML engine's cut: the same values, formulas,
// names, chart sources, notes and objects as from the source, on packages written here and on
// workbooks the office wrote itself; and the in-process and office paths side by side.

#include <QTemporaryDir>
#include <QtTest>

#include "WorkbookMaker.h"
#include "reduce/ReduceProgress.h"
#include "reduce/TrimAndSave.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "reduce/engines/ooxml/FidelityPackage.h"
#include "reduce/engines/ooxml/FormatsPackage.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"

namespace {

void reduceWith(SpreadsheetEngine& engine, const QString& source, const QString& target) {
    trimAndSave(engine, source, target);
}

}  // namespace

class TestOoxmlFidelity : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { maker_ = std::make_unique<WorkbookMaker>(); }
    void cleanupTestCase() { maker_.reset(); }

    // The package written here: every cell of the kept block reads as before, formulas
    // pointing into the cut rows included.
    void officeReadsTheSameCells() {
        const QString source = dir_.filePath("fidelity.xlsx");
        const QString target = dir_.filePath("fidelity-native.xlsx");
        fidelity::package(QStringLiteral("application/vnd.openxmlformats-officedocument."
                                         "spreadsheetml.sheet.main+xml"),
                          false)
            .write(source);
        auto engine = makeOoxmlEngine();
        reduceWith(*engine, source, target);
        const auto before = maker_->read(source, 16);
        const auto after = maker_->read(target, 16);
        QCOMPARE(after.sheetCount, before.sheetCount);
        QCOMPARE(after.cells, before.cells);
        QCOMPARE(after.shown, before.shown);
        QCOMPARE(after.cells[0][1][3], QStringLiteral("=A2*2"));
        QCOMPARE(after.cells[0][2][3], QStringLiteral("=A3*2"));
        QCOMPARE(after.noteCount, before.noteCount);
    }

    // Workbooks the office wrote, with notes, shapes, pictures, charts and names reaching into
    // the surplus: the in-process cut reads back as the source does, as the office's own cut does.
    void officeWorkbooksReadAsBefore() {
        SheetSpec data;
        data.name = QStringLiteral("Data");
        for (int r = 2; r <= 40; ++r) {
            data.cells.append({r, 1, double(r)});
            data.cells.append({r, 2, QStringLiteral("=A%1*2").arg(r)});
        }
        data.cells.append({1, 1, QStringLiteral("Value")});
        data.cells.append({1, 3, QStringLiteral("=SUM(A2:A65536)")});
        data.cells.append({1, 4, QStringLiteral("=COUNTIF(A2:A5000;\">3\")")});
        data.filled = {{1, 1, 3000, 30}};
        data.notes = {{3, 6, QStringLiteral("note")}};
        data.shapes = {{45, 2, 48, 3}};
        data.images = {{50, 1, 52, 2}};
        data.charts = {{2, 1, 2000, 1}};
        SheetSpec other;
        other.name = QStringLiteral("Other");
        other.cells = {{1, 1, QStringLiteral("=Data!A2000")}, {2, 2, QStringLiteral("text")}};
        other.filled = {{1, 1, 65536, 3}};
        SheetSpec empty;
        empty.name = QStringLiteral("Empty");
        empty.filled = {{1, 1, 100, 5}};

        const QString source = dir_.filePath("made.xlsx");
        maker_->make(source, {data, other, empty}, QString(),
                     {{QStringLiteral("Block"), QStringLiteral("$Data.$A$2:$B$3000")}});
        const QString native = dir_.filePath("made-native.xlsx");
        const QString office = dir_.filePath("made-office.xlsx");
        auto nativeEngine = makeOoxmlEngine();
        reduceWith(*nativeEngine, source, native);
        auto officeEngine = makeLibreOfficeEngine();
        reduceWith(*officeEngine, source, office);

        const auto before = maker_->read(source, 12);
        const auto fromNative = maker_->read(native, 12);
        const auto fromOffice = maker_->read(office, 12);
        QCOMPARE(fromNative.cells, before.cells);
        QCOMPARE(fromNative.shown, before.shown);
        QCOMPARE(fromNative.names, before.names);
        QCOMPARE(fromNative.chartRanges, before.chartRanges);
        QCOMPARE(fromNative.noteCount, before.noteCount);
        QCOMPARE(fromNative.shapeCount, before.shapeCount);
        QCOMPARE(fromNative.cells, fromOffice.cells);
        QCOMPARE(fromNative.names, fromOffice.names);
        QVERIFY(QFileInfo(native).size() < QFileInfo(source).size());
        qInfo("sizes: source %lld, native %lld, office %lld", QFileInfo(source).size(),
              QFileInfo(native).size(), QFileInfo(office).size());
    }

    // A styles part as years of copy and paste leave it: the copy keeps only the formats in use,
    // merged, and every cell of the block reads as formatted as before, values and formulas too:
    // number format, font, background, alignment, wrap, protection, borders, named style.
    void formatsRemovedReadTheSame() {
        const QString source = dir_.filePath("formats.xlsx");
        const QString target = dir_.filePath("formats-native.xlsx");
        formats::Spec spec;
        formats::package(spec).write(source);
        const FormatReport report = trimAndSave(*makeOoxmlEngine(), source, target).formats;
        QCOMPARE(report.leftAsTheyAre, QString());
        QVERIFY(report.before && report.after);
        QCOMPARE(report.before->cellFormats, spec.cellFormats);
        // At most the formats the block and the other sheet use, and the plain one.
        QVERIFY2(report.after->cellFormats <= spec.cellFormats / 3 + 1,
                 qPrintable(QString::number(report.after->cellFormats)));
        QVERIFY(report.after->namedStyles < report.before->namedStyles);
        qInfo("cell formats %d -> %d, named styles %d -> %d, bytes %lld -> %lld",
              report.before->cellFormats, report.after->cellFormats, report.before->namedStyles,
              report.after->namedStyles, QFileInfo(source).size(), QFileInfo(target).size());

        const auto formatsBefore = maker_->readFormats(source, spec.dataRows, spec.dataColumns);
        const auto formatsAfter = maker_->readFormats(target, spec.dataRows, spec.dataColumns);
        QCOMPARE(formatsAfter.size(), formatsBefore.size());
        for (int sheet = 0; sheet < formatsBefore.size(); ++sheet) {
            for (int r = 0; r < spec.dataRows; ++r) {
                for (int c = 0; c < spec.dataColumns; ++c) {
                    QCOMPARE(formatsAfter[sheet][r][c], formatsBefore[sheet][r][c]);
                }
            }
        }
        // The block really carries formats of many kinds.
        QStringList distinct;
        QSet<QString> namedStyles;
        for (const QStringList& row : formatsBefore[0]) {
            for (const QString& cell : row) {
                if (!distinct.contains(cell)) distinct << cell;
                namedStyles.insert(cell.section(u'|', -1));
            }
        }
        QVERIFY2(namedStyles.size() > 3, qPrintable(namedStyles.values().join(u',')));
        QVERIFY2(distinct.size() > spec.dataRows * spec.dataColumns / 4,
                 qPrintable(QString::number(distinct.size())));
        qInfo("%lld distinct cell formats in the block, such as %s", qlonglong(distinct.size()),
              qPrintable(distinct.value(3)));
        const auto before = maker_->read(source, spec.dataColumns + 2);
        const auto after = maker_->read(target, spec.dataColumns + 2);
        QCOMPARE(after.cells, before.cells);
        QCOMPARE(after.shown, before.shown);
    }

    // The sample workbooks of the program, as LibreOffice wrote them: every cell of each sheet's
    // block of values reads as formatted as before.
    void sampleWorkbooksKeepTheirFormats() {
        const QDir samples(QCoreApplication::applicationDirPath() + QStringLiteral("/Samples"));
        const QStringList books = samples.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        QVERIFY(!books.isEmpty());
        constexpr int kProbe = 40;
        for (const QString& book : books) {
            const QString source = samples.filePath(book);
            const QString target = dir_.filePath(QStringLiteral("sample-") + book);
            auto engine = makeOoxmlEngine();
            reduceWith(*engine, source, target);
            const auto cells = maker_->read(source, kProbe).cells;
            QCOMPARE(maker_->read(target, kProbe).cells, cells);
            // Each sheet's block of values, and the rectangle that covers them all.
            QList<std::pair<int, int>> blocks;
            int rows = 0;
            int columns = 0;
            for (const QList<QStringList>& sheet : cells) {
                int lastRow = 0;
                int lastColumn = 0;
                for (int r = 0; r < kProbe; ++r) {
                    for (int c = 0; c < kProbe; ++c) {
                        if (!sheet[r][c].isEmpty()) {
                            lastRow = std::max(lastRow, r + 1);
                            lastColumn = std::max(lastColumn, c + 1);
                        }
                    }
                }
                blocks.append({lastRow, lastColumn});
                rows = std::max(rows, lastRow);
                columns = std::max(columns, lastColumn);
            }
            const auto before = maker_->readFormats(source, rows, columns);
            const auto after = maker_->readFormats(target, rows, columns);
            int compared = 0;
            for (int sheet = 0; sheet < blocks.size(); ++sheet) {
                for (int r = 0; r < blocks[sheet].first; ++r) {
                    for (int c = 0; c < blocks[sheet].second; ++c, ++compared) {
                        QVERIFY2(after[sheet][r][c] == before[sheet][r][c],
                                 qPrintable(QStringLiteral("%1, sheet %2, row %3, column %4: %5 "
                                                           "became %6")
                                                .arg(book)
                                                .arg(sheet + 1)
                                                .arg(r + 1)
                                                .arg(c + 1)
                                                .arg(before[sheet][r][c], after[sheet][r][c])));
                    }
                }
            }
            QVERIFY(compared > 10);
        }
    }

  private:
    std::unique_ptr<WorkbookMaker> maker_;
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestOoxmlFidelity)
#include "tst_ooxmlfidelity.moc"
