// A user's whole round with the real office: queue three bloated workbooks, reduce them, save the
// reduced copies, go back. Offscreen, every box answered by the test.

#include <sys/stat.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "mainwindow/Form1.h"
#include "reduce/WorkbookMaker.h"
#include "reduce/engines/libreoffice/LibreOfficeEngine.h"
#include "results/Form2.h"
#include "shell/HomePage.h"
#include "support/FakeShellDialogs.h"
#include "support/FileDigest.h"

namespace {

// Always draws 50, so every run of the round takes the same path wherever the main window draws a
// random number.
class NeverSeven : public RandomNumbers {
  public:
    int oneToHundred() override { return 50; }
};

// "512 Bytes", "2 KB", "1.18 MB" back to a rough byte count, to compare sizes.
double bytes(const QString& sizeText) {
    // Takes the first two space-separated parts and removes commas from the number before reading
    // it in the default locale. KB multiplies by 1024 and MB by 1024 * 1024, so "1.18 MB" gives
    // about 1237320. Any other unit, Bytes included, counts as bytes, and text that does not parse
    // gives 0.
    const QStringList parts = sizeText.split(u' ');
    const double value = QLocale().toDouble(parts.value(0).remove(u','));
    const QString unit = parts.value(1);
    return unit == QLatin1String("KB")   ? value * 1024
           : unit == QLatin1String("MB") ? value * 1024 * 1024
                                         : value;
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

  private slots:
    void queueReduceSaveAndGoBack();
};

void TestEndToEnd::queueReduceSaveAndGoBack() {
    // HOME, XDG_CONFIG_HOME and TEMP all point inside one temporary folder, so the settings, the
    // default output folder and the working copies all stay inside it.
    QTemporaryDir root;
    qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    const QString temp = root.filePath(QStringLiteral("temp"));
    const QString out = root.filePath(QStringLiteral("out"));
    QDir().mkpath(temp);
    QDir().mkpath(out);
    qputenv("TEMP", QFile::encodeName(temp));

    SheetSpec sheet;
    // Text, a number and a formula sit beside a filled block, so the reduction has something to
    // remove while the cells read back must stay equal.
    sheet.cells = {{1, 1, QStringLiteral("Month")}, {1, 2, QStringLiteral("Total")},
                   {2, 1, QStringLiteral("Jan")},   {2, 2, 1250.5},
                   {3, 1, QStringLiteral("Feb")},   {3, 2, QStringLiteral("=B2*1.1")}};
    sheet.filled = {{1, 1, 6000, 40}};
    const QStringList sources = {root.filePath(QStringLiteral("Sales 2024.xlsx")),
                                 root.filePath(QStringLiteral("stock.xls")),
                                 root.filePath(QStringLiteral("plan.ods"))};
    WorkbookMaker maker;
    QHash<QString, QByteArray> before;
    for (const QString& s : sources) {
        maker.make(s, {sheet});
        // Each source's digest is taken before the run so the end can show that no source was
        // written.
        before[s] = fileDigest(s);
    }

    FakeShellDialogs dialogs;
    NeverSeven random;
    LibreOfficeOptions options;
    options.waitDuration = std::chrono::milliseconds(100);
    auto engine = makeLibreOfficeEngine(options);
    std::unique_ptr<Form1> main;
    std::unique_ptr<Form2> results;
    int ended = 0;
    // The results window is built on first request and reused afterwards, and its back action
    // shows the main window. main is captured by reference because it is assigned only after this
    // lambda exists.
    auto resultsWindow = [&]() -> BatchResults& {
        if (!results) {
            results = std::make_unique<Form2>(
                Form2Services{dialogs, root.path(), [&] { main->show(); }, [&] { ++ended; }});
            results->Form_Load();
        }
        return *results;
    };
    // The main window's end action also counts into ended, so a round that finishes with ended at
    // 0 never ended the program.
    main = std::make_unique<Form1>(Form1Services{dialogs, *engine, root.path(), random,
                                                 [] { return QPoint(0, 330); }, [&] { ++ended; },
                                                 resultsWindow});
    QVERIFY(main->Form_Load());
    main->show();
    for (const QString& s : sources) main->fileList().append(s);

    // Button 2 runs the whole batch. With no box shown, control must end in the results window,
    // with the main window hidden.
    main->pushButton(2)->click();

    QCOMPARE(dialogs.boxTexts(), QStringList());
    QVERIFY(results && results->isVisible());
    QVERIFY(!main->isVisible());
    QTreeWidget* list = results->listView1();
    QCOMPARE(list->topLevelItemCount(), 3);
    for (int k = 0; k < 3; ++k) {
        QTreeWidgetItem* row = list->topLevelItem(k);
        QCOMPARE(row->text(0), sources[k]);
        QVERIFY2(!row->text(2).isEmpty(), qPrintable(row->text(0)));
        // Sizes are compared as rough byte counts parsed from the shown text, and the reduced size
        // must be below the original.
        QVERIFY2(bytes(row->text(2)) < bytes(row->text(1)),
                 qPrintable(row->text(1) + QStringLiteral(" -> ") + row->text(2)));
        // The working copy is the user's alone.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(results->mColFiles[k]).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // Button 6 saves into out. Each copy takes its source's base name plus -reduced and the
    // source's own extension.
    results->text1()->setText(out + u'/');
    results->pushButton(6)->click();
    QCOMPARE(dialogs.boxTexts(), QStringList{"Done."});
    const QStringList saved = {QStringLiteral("Sales 2024-reduced.xlsx"),
                               QStringLiteral("stock-reduced.xls"),
                               QStringLiteral("plan-reduced.ods")};
    for (int k = 0; k < 3; ++k) {
        const QString copy = out + u'/' + saved[k];
        QVERIFY2(QFile::exists(copy), qPrintable(copy));
        // The first four rows are read back from source and copy, and filter and cells must match,
        // while each source's digest must equal the one taken before.
        const auto original = maker.read(sources[k], 4);
        const auto reduced = maker.read(copy, 4);
        QCOMPARE(reduced.filter, original.filter);
        QCOMPARE(reduced.cells, original.cells);
        QCOMPARE(fileDigest(sources[k]), before[sources[k]]);
    }

    // The paths are copied before going back so the files can still be checked once button 8 has
    // deleted them.
    const QStringList workingCopies = results->mColFiles;
    results->pushButton(8)->click();
    for (const QString& copy : workingCopies) QVERIFY(!QFile::exists(copy));
    QVERIFY(main->isVisible());
    QVERIFY(!results->isVisible());
    QCOMPARE(ended, 0);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
