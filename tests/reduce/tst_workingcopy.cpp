/*
 * Checks the helpers that place a reduced workbook's working copy on disk. They choose the folder
 * from TEMP and take the extension from the source's own file name. They reserve a fresh empty
 * file named tovrel plus eight digits from 1 to 9, with mode 0600. They also name a folder too
 * full for the work and sweep away the copies of runs whose process has ended. Reserving also
 * leaves a quillmarsh-<pid>.working record beside the copy, and the sweep removes a copy whose
 * record names a dead process. Each case works in its own QTemporaryDir, and the TEMP case
 * restores the variable through a scope guard.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "reduce/WorkingCopy.h"
#include "shell/DescribedError.h"

class TestWorkingCopy : public QObject {
    Q_OBJECT

  private slots:
    void aKilledRunsCopiesAndUnfinishedSavesGo() {
        // A run that died (here: a record left by a process that has ended) while saving
        // leaves its working copy and the save's temporary file beside it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = reserveWorkingCopy(dir.path(), QStringLiteral("xlsx"));
        const QString name = QFileInfo(copy).fileName();
        // A sleep that has already been waited for yields a pid with no living process, and
        // renaming this run's record to that pid makes the copy look orphaned.
        QProcess ended;
        ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("quillmarsh-%1.working").arg(::getpid())),
                              dir.filePath(QStringLiteral("quillmarsh-%1.working").arg(deadPid))));
        // Of the files named after the copy, only the one with a six-character suffix is swept
        // along with the copy and the record. The seven-character suffix, the four-character one
        // and the unrelated file all stay.
        for (const QString& other :
             {name + QStringLiteral(".Ab12Cd"), name + QStringLiteral(".keep"),
              name + QStringLiteral(".Ab12Cd7"), QStringLiteral("mine.xlsx")}) {
            QFile f(dir.filePath(other));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        removeWorkingCopiesOfDeadRuns(dir.path());

        // QDir::Name sorts the listing, so mine.xlsx comes before the names built from the copy.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"mine.xlsx", name + QStringLiteral(".Ab12Cd7"),
                              name + QStringLiteral(".keep")}));
    }

    void reservesFreshPrivateFile_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("upper case kept") << "XLS";
        QTest::newRow("macro workbook") << "xlsm";
    }

    void reservesFreshPrivateFile() {
        QFETCH(QString, extension);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const QString path = reserveWorkingCopy(dir.path(), extension);

        const QFileInfo info(path);
        QCOMPARE(info.absolutePath(), dir.path());
        // The name must be eight digits from 1 to 9, then the extension exactly as given, with
        // upper case kept; escaping keeps any dot in the extension literal.
        const QRegularExpression shape(QStringLiteral("^tovrel[1-9]{8}\\.") +
                                       QRegularExpression::escape(extension) + u'$');
        QVERIFY2(shape.match(info.fileName()).hasMatch(), qPrintable(path));
        QVERIFY(info.isFile());
        // The file already exists and is empty right after reserving, so the name is held before
        // anything is written to it.
        QCOMPARE(info.size(), 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Masking with 07777 checks the special bits as well, so the mode must be owner read and
        // write and nothing else.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void neverReusesAName() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QSet<QString> paths;
        // 500 reservations in one folder must give 500 distinct paths and leave 500 files, so no
        // call hands out a name already on disk.
        for (int i = 0; i < 500; ++i) {
            paths.insert(reserveWorkingCopy(dir.path(), QStringLiteral("xls")));
        }
        QCOMPARE(paths.size(), 500);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("tovrel*")}, QDir::Files).size(), 500);
    }

    void failsWhereNoFileCanBeMade_data() {
        QTest::addColumn<QString>("folder");  // "<dir>" stands for a temporary folder
        QTest::addColumn<QString>("extension");
        QTest::newRow("missing folder") << "<dir>/gone"
                                        << "xls";
        QTest::newRow("folder is a file") << "<dir>/file"
                                          << "xls";
        // A source whose only dot lies in a folder name gives an extension with a separator.
        QTest::newRow("separator in extension") << "<dir>"
                                                << "d/Budget";
    }

    void failsWhereNoFileCanBeMade() {
        QFETCH(QString, folder);
        QFETCH(QString, extension);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This plain file serves as the folder-is-a-file case and is also the only entry the
        // folder may hold afterwards.
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        folder.replace(QStringLiteral("<dir>"), dir.path());

        // A failed reservation throws DescribedError and leaves nothing behind: no partial copy
        // and no run record.
        QVERIFY_THROWS_EXCEPTION(DescribedError, reserveWorkingCopy(folder, extension));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("file")});
    }

    // A folder with less room than the work on the source needs is named as full; one with room
    // says nothing (the failure had another cause).
    void fullFolderIsNamed() {
        QTemporaryDir dir;
        // The folder must have over 4 MiB free (4 << 20 bytes). A need of 1000 bytes then gives an
        // empty note, while a need of every available byte is already named full.
        const qint64 free = QStorageInfo(dir.path()).bytesAvailable();
        QVERIFY(free > (qint64{4} << 20));
        QCOMPARE(fullWorkingFolderNote(dir.path(), 1000), QString());
        const QString note = fullWorkingFolderNote(dir.path(), free);
        QVERIFY2(
            note.startsWith(QStringLiteral("The temporary folder %1 is full (").arg(dir.path())),
            qPrintable(note));
        QVERIFY2(note.endsWith(QStringLiteral(" free)")), qPrintable(note));
    }

    void folderFromTemp_data() {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");  // empty: the system's temporary folder
        // Unset and empty TEMP both fall back to QDir::tempPath(); any other value is used as it
        // stands, with no separator trimmed.
        QTest::newRow("unset") << false << QByteArray() << QString();
        QTest::newRow("empty") << true << QByteArray() << QString();
        QTest::newRow("folder") << true << QByteArray("/srv/work") << "/srv/work";
        QTest::newRow("trailing separator kept")
            << true << QByteArray("/srv/work/") << "/srv/work/";
    }

    void folderFromTemp() {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        // Both whether TEMP was set and its value are saved, so the guard can unset it again
        // instead of leaving it set to an empty string.
        const bool had = qEnvironmentVariableIsSet("TEMP");
        const QByteArray old = qgetenv("TEMP");
        const auto restore = qScopeGuard([&] {
            if (had) {
                qputenv("TEMP", old);
            } else {
                qunsetenv("TEMP");
            }
        });
        if (set) {
            qputenv("TEMP", value);
        } else {
            qunsetenv("TEMP");
        }
        QCOMPARE(workingCopyFolder(), expected.isEmpty() ? QDir::tempPath() : expected);
    }

    // The extension is whatever follows the last dot of the file name alone, with case kept, so
    // a.b.c.xlsm gives xlsm. A name with no dot throws, but a trailing dot gives an empty
    // extension, not an error.
    void extension_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");  // the extension, or the error
        QTest::newRow("plain") << "/data/Budget.xls"
                               << "xls";
        QTest::newRow("upper case") << "/data/BUDGET.XLS"
                                    << "XLS";
        QTest::newRow("several dots") << "/data/a.b.c.xlsm"
                                      << "xlsm";
        // Only the file's own name counts: a folder's dot would put a slash into the name.
        QTest::newRow("dot only in a folder")
            << "/data/v1.2/Budget"
            << "error: The file name \"Budget\" has no extension, so it has no saved name.";
        QTest::newRow("no dot at all")
            << "/data/Budget"
            << "error: The file name \"Budget\" has no extension, so it has no saved name.";
        QTest::newRow("ends in a dot") << "/data/Budget."
                                       << "";
    }

    void extension() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QString found;
        // Errors become text with an error: prefix so one expected column can hold either outcome.
        try {
            found = workingCopyExtension(source);
        } catch (const DescribedError& e) {
            found = QStringLiteral("error: ") + e.description();
        }
        QCOMPARE(found, expected);
    }
};

QTEST_GUILESS_MAIN(TestWorkingCopy)
#include "tst_workingcopy.moc"
