/*
 * Checks SettingsStore against an INI file kept in a temporary configuration folder. The tests
 * cover each Setting key's stored name and default, and check that writes reach the file at once
 * and are seen by new stores and by other readers. They also check that an empty value counts as
 * set and that any text comes back unchanged. initTestCase points HOME and XDG_CONFIG_HOME into
 * root_ before any store exists, and init deletes the file before each test. valueInFile reads the
 * file through a separate QSettings, as another program would.
 */
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "shell/SettingsStore.h"
#include "shell/SharedUtilities.h"

// Lets Setting serve as a column type for QTest::addColumn and QFETCH in keys().
Q_DECLARE_METATYPE(Setting)

class TestSettingsStore : public QObject {
    Q_OBJECT

  private:
    // The user's configuration and home folders are moved into a temporary folder before the
    // first settings object exists, so no test touches the real settings.
    QTemporaryDir root_;
    QString configDir() const { return root_.filePath(QStringLiteral("config")); }
    QString iniPath() const { return configDir() + QStringLiteral("/Tallowick.ini"); }

    // The file's contents as another program would read them.
    QString valueInFile(const QString& key) const {
        QSettings file(iniPath(), QSettings::IniFormat);
        // Keys sit in the Quillmarsh group; the <absent> fallback tells a missing key apart from
        // one stored as empty text.
        return file.value(QStringLiteral("Quillmarsh/") + key, QStringLiteral("<absent>"))
            .toString();
    }

  private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        // Moving HOME here makes the OutputFolder default come out under root_/home, whose Desktop
        // folder is made next.
        qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir()));
        QVERIFY(QDir().mkpath(root_.filePath(QStringLiteral("home/Desktop"))));
    }

    // Runs before each test function and each data row, so every test starts from a first run with
    // no file.
    void init() { QFile::remove(iniPath()); }

    void storeLivesInUserConfigFolder() {
        SettingsStore store;
        QCOMPARE(store.fileName(), iniPath());
        store.write(Setting::LastFolder, QStringLiteral("/data/books"));
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // QVERIFY2 prints the whole file when the group header and the key line are not found
        // together.
        QVERIFY2(text.contains(QStringLiteral("[Quillmarsh]\nLastFolder=/data/books")),
                 qPrintable(text));
    }

    void keys_data() {
        QTest::addColumn<Setting>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("Extension") << Setting::Extension << "Extension"
                                   << "xl*";
        QTest::newRow("LastFolder") << Setting::LastFolder << "LastFolder"
                                    << "";
        QTest::newRow("LastFolderDot") << Setting::LastFolderDot << "LastFolderDot"
                                       << "";
        // The key name keeps its space; the default is the home folder's Desktop with a closing
        // separator.
        QTest::newRow("Output Folder")
            << Setting::OutputFolder << "Output Folder"
            << root_.filePath(QStringLiteral("home")) + QStringLiteral("/Desktop/");
        QTest::newRow("Snapshot") << Setting::Snapshot << "Snapshot"
                                  << "";
        QTest::newRow("Engine") << Setting::Engine << "Engine"
                                << "auto";
        QTest::newRow("KeepFormats") << Setting::KeepFormats << "KeepFormats"
                                     << "false";
    }

    void keys() {
        QFETCH(Setting, key);
        QFETCH(QString, name);
        QFETCH(QString, defaultValue);
        SettingsStore store;

        // First run: the default, and reading leaves the key absent.
        QCOMPARE(store.read(key), defaultValue);
        // A fallback passed by the caller replaces the built-in default while the key is absent.
        QCOMPARE(store.read(key, QStringLiteral("fallback")), QStringLiteral("fallback"));
        QVERIFY(!store.contains(key));
        // Reading a default must not write it to the file.
        QCOMPARE(valueInFile(name), QStringLiteral("<absent>"));

        // Written under its exact name, at once, and read back by a new store.
        store.write(key, QStringLiteral("value of ") + name);
        QCOMPARE(valueInFile(name), QStringLiteral("value of ") + name);
        // A fresh store has to read the file, which shows that the write was not only held in
        // memory.
        QCOMPARE(SettingsStore().read(key), QStringLiteral("value of ") + name);
        QCOMPARE(SettingsStore().read(key, QStringLiteral("fallback")),
                 QStringLiteral("value of ") + name);

        // An empty value is a value: the default no longer applies.
        store.write(key, QString());
        QVERIFY(store.contains(key));
        QCOMPARE(store.read(key), QString());
        QCOMPARE(store.read(key, QStringLiteral("fallback")), QString());
    }

    void keysAreIndependent() {
        SettingsStore store;
        store.write(Setting::LastFolder, QStringLiteral("/data/in"));
        QVERIFY(!store.contains(Setting::LastFolderDot));
        store.write(Setting::LastFolderDot, QStringLiteral("/data/out"));
        QCOMPARE(store.read(Setting::LastFolder), QStringLiteral("/data/in"));
        QCOMPARE(store.read(Setting::LastFolderDot), QStringLiteral("/data/out"));
    }

    void lastWriterWins() {
        SettingsStore first;
        SettingsStore second;
        first.write(Setting::OutputFolder, QStringLiteral("/a/"));
        second.write(Setting::OutputFolder, QStringLiteral("/b/"));
        // Both stores share one file, so first sees the value that second wrote after it.
        QCOMPARE(first.read(Setting::OutputFolder), QStringLiteral("/b/"));
        // A change made by another program shows at the next read.
        {
            // The other QSettings writes its change to the file when it leaves this scope, before
            // first reads again.
            QSettings other(iniPath(), QSettings::IniFormat);
            other.setValue(QStringLiteral("Quillmarsh/Output Folder"), QStringLiteral("/c/"));
        }
        QCOMPARE(first.read(Setting::OutputFolder), QStringLiteral("/c/"));
    }

    void valuesComeBackExactly_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("comma") << "/data/a, b";
        // Begins with @, as QSettings' own encoded values do, yet must come back as plain text.
        QTest::newRow("looks like a variant") << "@Invalid()";
        QTest::newRow("equals and semicolon") << "a=b;c";
        QTest::newRow("quotes and backslashes") << "\"C:\\\\x\\\"";
        QTest::newRow("spaces around") << "  /data/x  ";
        QTest::newRow("non-ASCII") << "/home/jürgen/Bücher/€";
        QTest::newRow("wildcards") << "xl?*";
        // The sample list is scrambled into every character code from 1 to 255; a control
        // character followed by a hex digit must not merge with it.
        QString scrambled;
        // Builds 510 characters: each code c is followed by a for odd c and 7 for even c, so code
        // 1 gives \x01a and code 2 gives \x027, and both followers are hex digits.
        for (int c = 1; c <= 255; ++c) {
            scrambled += QChar(c);
            scrambled += QLatin1String(c % 2 ? "a" : "7");
        }
        QTest::newRow("every code 1 to 255") << scrambled;
    }

    void valuesComeBackExactly() {
        QFETCH(QString, value);
        SettingsStore().write(Setting::Snapshot, value);
        // Separate stores for writing and reading force the value through the file.
        QCOMPARE(SettingsStore().read(Setting::Snapshot), value);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
