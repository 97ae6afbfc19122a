/*
 * Checks how sample files are recorded and loaded back. ScrambleText and UnscrambleText turn text
 * into one character per UTF-8 byte under kKey and back again. RecordSampleFiles stores the
 * scrambled, '|'-joined paths of a program folder's Samples folder under Setting::Snapshot.
 * LoadSampleFiles reads that record, appends each file that still exists to a FileList and then
 * asks whether to open the folder. XDG_CONFIG_HOME points at a temporary folder for the whole run,
 * and init() removes the ini file there before each test function, so each SettingsStore starts
 * without a record. FakeShellDialogs supplies queued answers and records every message box and
 * opened URL for checking.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <initializer_list>

#include "filelist/FileList.h"
#include "filelist/SampleFiles.h"
#include "shell/DescribedError.h"
#include "shell/SettingsStore.h"
#include "support/FakeShellDialogs.h"

namespace {

// The tests unscramble what RecordSampleFiles stores, and scramble what LoadSampleFiles reads,
// with this key. So it has to be the key those functions use. Its eight letters repeat from the
// ninth UTF-8 byte on.
const QString kKey = QStringLiteral("brindled");

// Builds one QChar per code, for expected scrambled text whose characters are not printable; for
// example, {38, 28} gives a two-character string with those codes.
QString codes(std::initializer_list<int> values) {
    QString text;
    for (const int code : values) {
        text.append(QChar(code));
    }
    return text;
}

// As plain text, codes 128 to 255 each become two UTF-8 bytes, so the scrambled form of this
// 255-character text is longer than the text itself. Code 0 is left out.
QString everyCodeFrom1To255() {
    QString text;
    for (int code = 1; code <= 255; ++code) {
        text.append(QChar(code));
    }
    return text;
}

// A failed open is recorded as a test failure and returns from this helper only. The file closes
// when the QFile goes out of scope.
void writeFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

class TestSampleFiles : public QObject {
    Q_OBJECT

  private:
    // Lives as long as the test object, so the folder that XDG_CONFIG_HOME names exists for every
    // test function.
    QTemporaryDir configRoot_;
    // The ini file that init() removes, so that no record carries over from one test function to
    // the next.
    QString iniPath() const { return configRoot_.filePath(QStringLiteral("Tallowick.ini")); }

    // A program folder with a samples folder holding the given files.
    static void makeSamples(const QTemporaryDir& programDir, const QStringList& names) {
        // mkpath also succeeds when Samples already exists.
        QVERIFY(QDir(programDir.path()).mkpath(QStringLiteral("Samples")));
        for (const QString& name : names) {
            writeFile(programDir.filePath(QStringLiteral("Samples/") + name));
        }
    }
    // Builds a path the same way makeSamples does, so expected paths compare equal, character for
    // character, with the ones the code under test records.
    static QString sample(const QTemporaryDir& programDir, const QString& name) {
        return programDir.filePath(QStringLiteral("Samples/") + name);
    }

  private slots:
    // Runs once, before any SettingsStore is made. Settings kept under the XDG configuration home
    // therefore go to the temporary folder and not to the user's own.
    void initTestCase() {
        QVERIFY(configRoot_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configRoot_.path()));
    }
    // QFile::remove returns false when there is no file yet; that result is ignored.
    void init() { QFile::remove(iniPath()); }

    void scrambleKnownTexts_data() {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("scrambled");
        // Zero bytes give zero scrambled characters.
        QTest::newRow("empty") << QString() << QString();
        // 'a' 97 + 'b' 98.
        QTest::newRow("one letter") << "a" << QString(QChar(195));
        // The two UTF-8 bytes of "é" (195, 169) wrap past 255: 195 + 98 - 255, 169 + 114 - 255.
        QTest::newRow("wrapping") << QStringLiteral("é") << codes({38, 28});
        // Position 9 uses the key's first letter again.
        QTest::newRow("key repeats") << "aaaaaaaaaa"
                                     << codes({97 + 'b', 97 + 'r', 97 + 'i', 97 + 'n', 97 + 'd',
                                               97 + 'l', 97 + 'e', 97 + 'd', 97 + 'b', 97 + 'r'});
    }
    // Each row is checked in both directions, so UnscrambleText has to undo every addition and
    // every wrap; for example, 38 must go back to 195.
    void scrambleKnownTexts() {
        QFETCH(QString, plain);
        QFETCH(QString, scrambled);
        QCOMPARE(ScrambleText(plain, kKey), scrambled);
        QCOMPARE(UnscrambleText(scrambled, kKey), plain);
    }

    // Cyrillic letters take two UTF-8 bytes, Chinese ones three. The character outside the basic
    // plane takes four bytes but two QChars, so QString length and byte count differ.
    void roundTrip_data() {
        QTest::addColumn<QString>("plain");
        QTest::newRow("every code 1 to 255") << everyCodeFrom1To255();
        QTest::newRow("paths") << "/opt/Quillmarsh/Samples/Budget.ods|/opt/Quillmarsh/Samples/"
                                  "Quarterly Sales.xlsx";
        QTest::newRow("Cyrillic") << QStringLiteral("/home/ольга/Образцы/отчёт.xlsx");
        QTest::newRow("Chinese") << QStringLiteral("/数据/样本/预算.xls");
        QTest::newRow("outside the basic plane") << QStringLiteral("/tmp/\U0001F4CA chart.ods");
    }
    void roundTrip() {
        QFETCH(QString, plain);
        // Each UTF-8 byte plus a key letter either stays at 255 or below, or loses 255. Byte 255
        // plus 'b' gives 353 - 255 = 98, so codes always land in 1 to 255.
        const QString scrambled = ScrambleText(plain, kKey);
        // One character per UTF-8 byte, each with a code from 1 to 255.
        QCOMPARE(scrambled.size(), plain.toUtf8().size());
        for (const QChar c : scrambled) {
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        }
        QCOMPARE(UnscrambleText(scrambled, kKey), plain);
    }

    // An empty key leaves nothing to add, so both directions throw DescribedError instead of
    // returning text.
    void emptyKeyFails() {
        QVERIFY_THROWS_EXCEPTION(DescribedError, ScrambleText(QStringLiteral("a"), QString()));
        QVERIFY_THROWS_EXCEPTION(DescribedError, UnscrambleText(QStringLiteral("a"), QString()));
    }

    // The expected order puts the hidden file first and A before b. This fits both byte order and
    // order without regard to case. The empty sub folder is not recorded.
    void recordJoinsSamplePathsInFolderOrder() {
        QTemporaryDir programDir;
        makeSamples(programDir, {"b.xlsx", "A.xls", ".hidden.xls"});
        QVERIFY(QDir(programDir.path()).mkpath(QStringLiteral("Samples/sub")));
        SettingsStore settings;
        RecordSampleFiles(programDir.path(), settings);
        const QString plain = sample(programDir, ".hidden.xls") + u'|' +
                              sample(programDir, "A.xls") + u'|' + sample(programDir, "b.xlsx");
        const QString stored = settings.read(Setting::Snapshot);
        // The lengths match only because every path here is ASCII, where one byte is one
        // character.
        QCOMPARE(stored.size(), plain.size());
        QCOMPARE(UnscrambleText(stored, kKey), plain);
    }

    // With no Samples folder at all, a record is still written: contains() is true while the value
    // is empty.
    void recordWithoutSamplesStoresEmptyText() {
        QTemporaryDir programDir;
        SettingsStore settings;
        RecordSampleFiles(programDir.path(), settings);
        QVERIFY(settings.contains(Setting::Snapshot));
        QCOMPARE(settings.read(Setting::Snapshot), QString());
    }

    // Every row records one.xls, two.xlsx, gone.xls and three.ods; gone.xls is deleted before
    // loading.
    void loadAddsEachExistingSampleOnceAndAsks_data() {
        QTest::addColumn<QStringList>("listed");  // rows before; names of samples
        QTest::addColumn<int>("loads");
        QTest::addColumn<QStringList>("rows");  // rows after; names of samples
        QTest::newRow("into an empty list")
            << QStringList{} << 1 << QStringList{"one.xls", "two.xlsx", "three.ods"};
        // A path already in the list is not added a second time, and it keeps its place at the
        // top.
        QTest::newRow("already listed")
            << QStringList{"two.xlsx"} << 1 << QStringList{"two.xlsx", "one.xls", "three.ods"};
        // Paths are compared with case, so ONE.XLS does not stand for one.xls, and both end up in
        // the list.
        QTest::newRow("listed in other letter case")
            << QStringList{"ONE.XLS"} << 1
            << QStringList{"ONE.XLS", "one.xls", "two.xlsx", "three.ods"};
        // A second load adds nothing new but asks again, so two boxes are expected.
        QTest::newRow("twice") << QStringList{} << 2
                               << QStringList{"one.xls", "two.xlsx", "three.ods"};
    }
    void loadAddsEachExistingSampleOnceAndAsks() {
        QFETCH(QStringList, listed);
        QFETCH(int, loads);
        QFETCH(QStringList, rows);
        QTemporaryDir programDir;
        makeSamples(programDir, {"one.xls", "two.xlsx", "gone.xls", "three.ods"});
        SettingsStore settings;
        // The record keeps its own order, which is not the folder's.
        const QStringList recorded = {"one.xls", "two.xlsx", "gone.xls", "three.ods"};
        QStringList paths;
        for (const QString& name : recorded) {
            paths.append(sample(programDir, name));
        }
        // Writes the record in the form RecordSampleFiles produces: paths joined by '|' and
        // scrambled with kKey.
        settings.write(Setting::Snapshot, ScrambleText(paths.join(u'|'), kKey));
        // Removed after recording, so its path is still in the record. The rows show that a
        // recorded path whose file is gone is skipped.
        QVERIFY(QFile::remove(sample(programDir, "gone.xls")));

        QTreeWidget view;
        FileList list(&view);
        for (const QString& name : listed) {
            list.append(sample(programDir, name));
        }
        FakeShellDialogs dialogs;
        for (int i = 0; i < loads; ++i) {
            // One No is queued per load, before the call, so every question has an answer and
            // nothing is opened.
            dialogs.answers.enqueue(MessageAnswer::No);
            LoadSampleFiles(list, programDir.path(), settings, dialogs);
        }
        QStringList expected;
        for (const QString& name : rows) {
            expected.append(sample(programDir, name));
        }
        QCOMPARE(list.texts(), expected);
        // One box per load, even when the load added no row.
        QCOMPARE(dialogs.boxes.size(), loads);
        for (const FakeShellDialogs::Box& box : dialogs.boxes) {
            QCOMPARE(box.text,
                     QStringLiteral("Would you like this software to open the folder where these "
                                    "sample files are stored (so that you can view them before "
                                    "working with them)?"));
            QCOMPARE(box.buttons, MessageButtons::YesNo);
            QCOMPARE(box.icon, MessageIcon::None);
            QVERIFY(box.title.isEmpty());
        }
        QVERIFY(dialogs.openedUrls.isEmpty());
    }

    void withoutRecordOnlyAsks() {
        QTemporaryDir programDir;
        SettingsStore settings;
        QTreeWidget view;
        FileList list(&view);
        FakeShellDialogs dialogs;
        dialogs.answers.enqueue(MessageAnswer::No);
        LoadSampleFiles(list, programDir.path(), settings, dialogs);
        // Without a record nothing is added, but the question is still asked once.
        QCOMPARE(list.count(), 0);
        QCOMPARE(dialogs.boxTexts(), QStringList{sampleFolderQuestionText()});
    }

    void yesOpensTheSamplesFolder() {
        // A folder name outside ASCII survives the record and the address.
        QTemporaryDir root;
        // The spaces and non-ASCII letters have to pass through both the scrambled record and the
        // URL unchanged.
        const QString programFolder = root.filePath(QStringLiteral("Quillmarsh Ünï 数据"));
        QVERIFY(QDir().mkpath(programFolder + QStringLiteral("/Samples")));
        writeFile(programFolder + QStringLiteral("/Samples/Budget.ods"));
        SettingsStore settings;
        RecordSampleFiles(programFolder, settings);

        QTreeWidget view;
        FileList list(&view);
        FakeShellDialogs dialogs;
        // Yes is the answer that makes LoadSampleFiles open a URL.
        dialogs.answers.enqueue(MessageAnswer::Yes);
        LoadSampleFiles(list, programFolder, settings, dialogs);
        QCOMPARE(list.texts(), QStringList{programFolder + QStringLiteral("/Samples/Budget.ods")});
        QCOMPARE(dialogs.openedUrls.size(), 1);
        const QUrl opened = dialogs.openedUrls.first();
        QVERIFY(opened.isLocalFile());
        // toLocalFile decodes any percent escapes, so the comparison is made on the plain folder
        // path, which ends in a slash.
        QCOMPARE(opened.toLocalFile(), programFolder + QStringLiteral("/Samples/"));
    }
};

QTEST_MAIN(TestSampleFiles)
#include "tst_samplefiles.moc"
