/*
 * Checks how FormatFileSize turns a byte count into a locale-formatted size with a unit, and how
 * GetFileSizeBytes measures a path. Formatting rows cover en_US, de_DE and ar_EG and pin the
 * rounding at each unit step. The measuring rows build a fresh temporary folder for each row,
 * holding files, symbolic links, a folder and a named pipe, and expect -1 for any path that names
 * no regular file or link to one. sys/stat.h supplies mkfifo for the pipe.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "reduce/FileSize.h"

namespace {

// Binary units: the formatter switches unit at powers of 1024.
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;

}  // namespace

class TestFileSize : public QObject {
    Q_OBJECT

  private slots:
    void format_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");

        const QString us = QStringLiteral("en_US");
        // -1, 0 and 1 all give an empty text; the Bytes unit starts at 2.
        QTest::newRow("not measured") << qint64(-1) << us << "";
        QTest::newRow("0") << qint64(0) << us << "";
        QTest::newRow("1") << qint64(1) << us << "";
        QTest::newRow("2") << qint64(2) << us << "2 Bytes";
        QTest::newRow("512") << qint64(512) << us << "512 Bytes";
        QTest::newRow("1023 grouped") << qint64(1023) << us << "1,023 Bytes";
        QTest::newRow("1024") << qint64(1024) << us << "1 KB";
        // KB rounds half away from zero: 1535/1024 = 1.499 gives 1, 1536/1024 = 1.5 gives 2, and
        // 2560/1024 = 2.5 gives 3.
        QTest::newRow("1535 rounds down") << qint64(1535) << us << "1 KB";
        QTest::newRow("1536") << qint64(1536) << us << "2 KB";
        QTest::newRow("2.5 KB rounds away from zero") << qint64(2560) << us << "3 KB";
        // 1048575/1024 = 1023.999 rounds to 1,024 KB; the unit does not move up after rounding.
        QTest::newRow("1048575") << qint64(1048575) << us << "1,024 KB";
        // MB and GB keep at most two decimals and drop trailing zeros; a whole value keeps a bare
        // decimal point.
        QTest::newRow("1048576 keeps the point") << qint64(1048576) << us << "1. MB";
        // 1234567/1048576 = 1.1774 gives 1.18, and 1179648/1048576 = 1.125 gives 1.13.
        QTest::newRow("1234567") << qint64(1234567) << us << "1.18 MB";
        QTest::newRow("1.5 MiB drops trailing zero") << qint64(3 * kMiB / 2) << us << "1.5 MB";
        QTest::newRow("1.125 MiB rounds away from zero") << qint64(1179648) << us << "1.13 MB";
        QTest::newRow("1.05 MB") << qint64(1101005) << us << "1.05 MB";
        QTest::newRow("1073741823") << qint64(1073741823) << us << "1,024. MB";
        QTest::newRow("1 GiB") << kGiB << us << "1. GB";
        QTest::newRow("1.5 GiB") << qint64(1610612736) << us << "1.5 GB";
        QTest::newRow("5 GiB") << 5 * kGiB << us << "5. GB";
        // GB is the largest unit, so 1 TiB shows as 1,024 GB.
        QTest::newRow("1 TiB") << 1024 * kGiB << us << "1,024. GB";

        const QString de = QStringLiteral("de_DE");
        // de_DE swaps the separators: a dot groups thousands and a comma marks the decimal.
        QTest::newRow("de 1023") << qint64(1023) << de << "1.023 Bytes";
        QTest::newRow("de 1048575") << qint64(1048575) << de << "1.024 KB";
        QTest::newRow("de 1048576") << qint64(1048576) << de << "1, MB";
        QTest::newRow("de 1234567") << qint64(1234567) << de << "1,18 MB";
        QTest::newRow("de 1073741823") << qint64(1073741823) << de << "1.024, MB";
        QTest::newRow("de 1.5 GiB") << qint64(1610612736) << de << "1,5 GB";

        // A locale with its own digits shows all of them in those digits.
        const QString ar = QStringLiteral("ar_EG");
        // The unit words stay in Latin letters.
        QTest::newRow("ar 1234567")
            << qint64(1234567) << ar << QStringLiteral("\u0661\u066b\u0661\u0668 MB");
        QTest::newRow("ar 1.5 GiB")
            << qint64(1610612736) << ar << QStringLiteral("\u0661\u066b\u0665 GB");
        QTest::newRow("ar 1023") << qint64(1023) << ar
                                 << QStringLiteral("\u0661\u066c\u0660\u0662\u0663 Bytes");
    }

    void format() {
        QFETCH(qint64, size);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(FormatFileSize(size, QLocale(locale)), expected);
    }

    void measure_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty file") << "empty.xls" << qint64(0);
        QTest::newRow("small file") << "small.xls" << qint64(1234);
        QTest::newRow("link to a file") << "link.xls" << qint64(1234);
        QTest::newRow("name with spaces and non-ASCII") << "Bücher 2021 €.xlsx" << qint64(7);
        QTest::newRow("missing file") << "missing.xls" << qint64(-1);
        QTest::newRow("folder") << "folder" << qint64(-1);
        // Opening a FIFO for reading blocks until a writer appears, so this row hangs if measuring
        // waits on the pipe.
        QTest::newRow("pipe is not waited on") << "pipe" << qint64(-1);
        QTest::newRow("dangling link") << "dangling" << qint64(-1);
        // An empty name is passed as a null QString, not as the folder's own path.
        QTest::newRow("empty path") << "" << qint64(-1);
    }

    void measure() {
        QFETCH(QString, name);
        QFETCH(qint64, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Writes size copies of x, so each file's length is exactly the size asked for.
        auto make = [&](const QString& file, qint64 size) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(QByteArray(size, 'x')) == size);
        };
        make(QStringLiteral("empty.xls"), 0);
        make(QStringLiteral("small.xls"), 1234);
        make(QStringLiteral("Bücher 2021 €.xlsx"), 7);
        // link.xls resolves to small.xls and its 1234 bytes, while dangling points at missing.xls,
        // which is never made.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("small.xls")),
                            dir.filePath(QStringLiteral("link.xls"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing.xls")),
                            dir.filePath(QStringLiteral("dangling"))));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        // A named pipe readable and writable only by its owner; encodeName gives the path in the
        // local file-name encoding.
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);

        QCOMPARE(GetFileSizeBytes(name.isEmpty() ? QString() : dir.filePath(name)), expected);
    }

    void largeFileMeasuresExactly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("large.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sparse: takes no disk space. Past 4 GiB, so a 32-bit length would wrap.
        if (!file.resize(5 * kGiB + 3)) {
            QSKIP("The temporary folder's file system cannot hold a 5 GiB file.");
        }
        file.close();
        QCOMPARE(GetFileSizeBytes(path), 5 * kGiB + 3);
        // 5 GiB + 3 bytes is 5.0000000028 GiB, which rounds to 5 and keeps the bare point.
        QCOMPARE(FormatFileSize(GetFileSizeBytes(path), QLocale(QLocale::English)),
                 QStringLiteral("5. GB"));
    }
};

QTEST_GUILESS_MAIN(TestFileSize)
#include "tst_filesize.moc"
