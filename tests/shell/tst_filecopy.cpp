/*
 * These tests cover copyFileReplacing, which puts the source's bytes at the target path, replacing
 * a file already there. After a successful copy, the target is the only entry in its folder and
 * the source is unchanged. A link at the target is replaced, not followed. Copying onto the
 * source, or onto any file named in a ProtectedFiles set, throws DescribedError. So does every
 * failure, and each one leaves the target folder as it was. The helpers write, read and list files
 * with Qt. The test for names that are not UTF-8 uses POSIX calls instead, because it must handle
 * names by their bytes.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "shell/DescribedError.h"
#include "shell/FileCopy.h"
#include "shell/FileNameBytes.h"

namespace {

// A failing check returns from this helper only, but QtTest still marks the calling test as
// failed.
void makeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

// An unreadable file gives a marker instead of empty bytes, so a missing target never equals an
// expected empty content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden and system entries are listed too, so a leftover dot-file would show up in comparisons.
// Name order keeps the comparisons stable.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestFileCopy : public QObject {
    Q_OBJECT

  private slots:
    void copies_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("existing");  // "<none>": no file there yet
        QTest::newRow("new file") << QByteArray("reduced workbook") << QByteArray("<none>");
        QTest::newRow("replaces a longer file")
            << QByteArray("short") << QByteArray("a much longer earlier copy");
        // 200000 bytes replace 3, so the target must grow well past its earlier size.
        QTest::newRow("replaces a shorter file") << QByteArray(200000, 'z') << QByteArray("old");
        // An empty source must still empty a non-empty target.
        QTest::newRow("empty source") << QByteArray() << QByteArray("old");
        QTest::newRow("binary") << QByteArray("\0\1\2\xff\r\n", 6) << QByteArray("<none>");
    }

    void copies() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, existing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString source = dir.filePath(QStringLiteral("tovrel12345678.xlsx"));
        const QString target = dir.filePath(QStringLiteral("out/Book-reduced.xlsx"));
        makeFile(source, content);
        if (existing != "<none>") {
            makeFile(target, existing);
        }

        copyFileReplacing(source, target);

        // The target has exactly the source's bytes, the source is untouched, and "out" holds
        // nothing else, so no extra file remains.
        QCOMPARE(contentOf(target), content);
        QCOMPARE(contentOf(source), content);
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))),
                 QStringList{QStringLiteral("Book-reduced.xlsx")});
    }

    void doubledSeparatorBeforeName() {
        // An output folder typed with a trailing separator gets one more before the name.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("source.xls"));
        makeFile(source, "data");
        // The path contains "//" before the name, which the copy must treat as a single separator.
        copyFileReplacing(source, dir.path() + QStringLiteral("//Saved-reduced.xls"));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("Saved-reduced.xls"))), QByteArray("data"));
    }

    void linkAtTargetIsReplacedNotFollowed() {
        // The link's target is any file the user can write: it must keep its content.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString source = dir.filePath(QStringLiteral("tovrel12345678.xlsx"));
        const QString elsewhere = dir.filePath(QStringLiteral("precious.txt"));
        const QString target = dir.filePath(QStringLiteral("out/Book-reduced.xlsx"));
        makeFile(source, "reduced workbook");
        makeFile(elsewhere, "precious");
        // QFile::link makes a symbolic link on this platform.
        QVERIFY(QFile::link(elsewhere, target));

        copyFileReplacing(source, target);

        QCOMPARE(contentOf(elsewhere), QByteArray("precious"));
        // The link itself was replaced by a regular file; precious.txt keeps its content.
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(contentOf(target), QByteArray("reduced workbook"));
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))),
                 QStringList{QStringLiteral("Book-reduced.xlsx")});
    }

    void neverReplacesAProtectedFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the protected file itself") << "same";
        QTest::newRow("a hard link to it") << "hardlink";
        QTest::newRow("protected through a link to it") << "protectedByLink";
        QTest::newRow("the source itself") << "source";
    }

    void neverReplacesAProtectedFile() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("tovrel12345678.xlsx"));
        const QString target = dir.filePath(QStringLiteral("Book-reduced.xlsx"));
        makeFile(source, "reduced workbook");
        // ProtectedFiles lists the run's own sources. The four rows reach a protected file by the
        // same path, by a hard link, through a symbolic link that was added to the set, and by
        // copying onto the source.
        ProtectedFiles keep;
        QString destination = target;
        if (how == QLatin1String("same")) {
            makeFile(target, "a source of the run");
            keep.add(target);
        } else if (how == QLatin1String("hardlink")) {
            const QString original = dir.filePath(QStringLiteral("original.xlsx"));
            makeFile(original, "a source of the run");
            // ::link makes a hard link: two names for the same file, so a check by path alone
            // would miss it.
            QCOMPARE(::link(QFile::encodeName(original).constData(),
                            QFile::encodeName(target).constData()),
                     0);
            keep.add(original);
        } else if (how == QLatin1String("protectedByLink")) {
            // The run was given a link; the file it names is protected too.
            makeFile(target, "a source of the run");
            const QString given = dir.filePath(QStringLiteral("given.xlsx"));
            QVERIFY(QFile::link(target, given));
            keep.add(given);
        } else {
            destination = source;
        }
        // Read before the copy so the content after the refused copy can be compared with it.
        const QByteArray before = contentOf(destination);

        QVERIFY_THROWS_EXCEPTION(DescribedError, copyFileReplacing(source, destination, keep));

        QCOMPARE(contentOf(destination), before);
        QVERIFY(!entries(dir.path()).join(u' ').contains(QStringLiteral(".quillmarsh")));
    }

    void namesThatAreNotUtf8() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path());
        // The byte 0xE9 on its own is not valid UTF-8, so a plain conversion to QString could not
        // give these names back.
        const QByteArray sourceBytes = folder + "/caf\xe9.xlsx";
        const QByteArray targetBytes = folder + "/caf\xe9-reduced.xlsx";
        {
            // O_EXCL fails if the name already exists, so the file is known to be new.
            const int fd = ::open(sourceBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "latin-1 name", 12), ssize_t(12));
            ::close(fd);
        }

        // fileNameFromBytes must turn each byte name into a QString that copyFileReplacing maps
        // back to the same bytes, which the stat below checks.
        copyFileReplacing(fileNameFromBytes(sourceBytes), fileNameFromBytes(targetBytes));

        struct stat st {};
        QCOMPARE(::stat(targetBytes.constData(), &st), 0);
        // All 12 bytes reached the file stored under the exact target bytes.
        QCOMPARE(st.st_size, off_t(12));
        // Under its own bytes, not under a name with U+FFFD in it. Qt cannot list or remove
        // such names, so the folder is read and emptied here.
        QList<QByteArray> names;
        DIR* listing = ::opendir(folder.constData());
        QVERIFY(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..") names << name;
        }
        ::closedir(listing);
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"caf\xe9-reduced.xlsx", "caf\xe9.xlsx"}));
        // Emptying the folder here lets QTemporaryDir remove it.
        for (const QByteArray& name : names) ::unlink((folder + '/' + name).constData());
    }

    void failures_data() {
        // Paths are relative to the fixture folder that failures() builds.
        QTest::addColumn<QString>("source");  // names in the fixture folder
        QTest::addColumn<QString>("target");
        QTest::newRow("missing source, no target") << "gone.xlsx"
                                                   << "out/new.xlsx";
        QTest::newRow("missing source, target kept") << "gone.xlsx"
                                                     << "out/existing.xlsx";
        QTest::newRow("source is a folder") << "folder"
                                            << "out/new.xlsx";
        QTest::newRow("read-only target") << "source.xlsx"
                                          << "out/readonly.xlsx";
        QTest::newRow("target is a folder") << "source.xlsx"
                                            << "out/sub";
        // The trailing separator leaves an empty file name, so the target is the folder itself.
        QTest::newRow("target is the output folder with a separator") << "source.xlsx"
                                                                      << "out/";
        QTest::newRow("target folder missing") << "source.xlsx"
                                               << "out/gone/new.xlsx";
        // Has a regular file as a path component, so the path cannot be opened.
        QTest::newRow("target below a file") << "source.xlsx"
                                             << "out/existing.xlsx/new.xlsx";
    }

    void failures() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("folder")));
        QVERIFY(root.mkpath(QStringLiteral("out/sub")));
        makeFile(dir.filePath(QStringLiteral("source.xlsx")), "new content");
        makeFile(dir.filePath(QStringLiteral("out/existing.xlsx")), "existing");
        makeFile(dir.filePath(QStringLiteral("out/readonly.xlsx")), "protected");
        // Every write bit is cleared, so only reading is allowed.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("out/readonly.xlsx")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // Snapshot of "out" before the copy, to show that the failure neither added nor removed an
        // entry.
        const QStringList before = entries(dir.filePath(QStringLiteral("out")));

        QVERIFY_THROWS_EXCEPTION(DescribedError,
                                 copyFileReplacing(dir.filePath(source), dir.filePath(target)));

        // Nothing changed and no temporary file is left behind.
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))), before);
        // A failed copy onto the folder "out/sub" must not have created anything inside it.
        QVERIFY(entries(dir.filePath(QStringLiteral("out/sub"))).isEmpty());
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("out/existing.xlsx"))),
                 QByteArray("existing"));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("out/readonly.xlsx"))),
                 QByteArray("protected"));
    }

    void failedWriteKeepsTargetAndLeavesNoTemporaryFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString source = dir.filePath(QStringLiteral("big.xlsx"));
        const QString target = dir.filePath(QStringLiteral("out/big-reduced.xlsx"));
        makeFile(source, QByteArray(300000, 'b'));
        makeFile(target, "earlier copy");

        // Cap the size of files this process may write, so writing the copy fails part way.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // SIGXFSZ is ignored, so exceeding the cap makes write fail with an error instead of
        // ending the process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old;
        capped.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &capped), 0);
        // The guard restores the limit and the signal handler even when a check fails and returns
        // early.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        });

        try {
            copyFileReplacing(source, target);
            // Reached only when no exception was thrown.
            QFAIL("the copy should have failed");
        } catch (const DescribedError& e) {
            // The system's own reason, as a full disk would give "No space left on device".
            QCOMPARE(e.description(),
                     target + QStringLiteral(" could not be written: File too large"));
        }

        // The partly written copy is gone, and the earlier target content is still in place.
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))),
                 QStringList{QStringLiteral("big-reduced.xlsx")});
        QCOMPARE(contentOf(target), QByteArray("earlier copy"));
    }
};

QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"
