// Which files are Office Open XML packages encrypted with a password to open them.

#include <QTemporaryDir>
#include <QtTest>

#include "CompoundFixture.h"
#include "reduce/compound/CompoundFile.h"

// Each row writes either a compound file holding the listed streams or a plain file that starts
// with a zip signature, then checks `compound::isEncryptedPackage` on it.
class TestCompoundFile : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void encryptedPackages_data() {
        QTest::addColumn<QStringList>("streams");  // empty: a plain file, not a compound file
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("an encrypted package")
            << QStringList{"EncryptionInfo", "EncryptedPackage", "\006DataSpaces/Version"} << true;
        QTest::newRow("an Excel 97-2003 workbook") << QStringList{"Workbook"} << false;
        // `EncryptedPackage` without `EncryptionInfo` or a data-spaces storage must not count as
        // encrypted.
        QTest::newRow("the package without its encryption")
            << QStringList{"EncryptedPackage"} << false;
        QTest::newRow("not a compound file") << QStringList{} << false;
    }

    void encryptedPackages() {
        QFETCH(QStringList, streams);
        QFETCH(bool, encrypted);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        if (streams.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PK\3\4 a zip package");
        } else {
            CompoundContent content;
            // Only the stream names matter here. The fixture makes "\006DataSpaces/Version" a
            // storage holding a `Version` stream.
            for (const QString& s : streams) content.streams.insert(s, QByteArray(600, 'e'));
            writeCompoundFile(path, content);
        }
        QCOMPARE(compound::isEncryptedPackage(path), encrypted);
    }

    void aMissingFileIsNoEncryptedPackage() {
        // A path that cannot be opened must give false rather than throw.
        QCOMPARE(compound::isEncryptedPackage(QStringLiteral("/nonexistent/book.xlsx")), false);
    }
};

QTEST_GUILESS_MAIN(TestCompoundFile)
#include "tst_compoundfile.moc"
