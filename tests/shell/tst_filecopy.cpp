#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "shell/DescribedError.h"
#include "shell/FileCopy.h"

namespace {

void makeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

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
        QTest::newRow("replaces a shorter file") << QByteArray(200000, 'z') << QByteArray("old");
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
        copyFileReplacing(source, dir.path() + QStringLiteral("//Saved-reduced.xls"));
        QCOMPARE(contentOf(dir.filePath(QStringLiteral("Saved-reduced.xls"))), QByteArray("data"));
    }

    void failures_data() {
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
        QTest::newRow("target is the output folder with a separator") << "source.xlsx"
                                                                      << "out/";
        QTest::newRow("target folder missing") << "source.xlsx"
                                               << "out/gone/new.xlsx";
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
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("out/readonly.xlsx")),
                                      QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QStringList before = entries(dir.filePath(QStringLiteral("out")));

        QVERIFY_THROWS_EXCEPTION(DescribedError,
                                 copyFileReplacing(dir.filePath(source), dir.filePath(target)));

        // Nothing changed and no temporary file is left behind.
        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))), before);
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
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = old;
        capped.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &capped), 0);
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        });

        QVERIFY_THROWS_EXCEPTION(DescribedError, copyFileReplacing(source, target));

        QCOMPARE(entries(dir.filePath(QStringLiteral("out"))),
                 QStringList{QStringLiteral("big-reduced.xlsx")});
        QCOMPARE(contentOf(target), QByteArray("earlier copy"));
    }
};

QTEST_GUILESS_MAIN(TestFileCopy)
#include "tst_filecopy.moc"
