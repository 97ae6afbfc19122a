// File names as the bytes they are: every name comes back exactly, and names in UTF-8 read as
// Qt reads them.

#include <QFile>
#include <QTest>

#include "shell/FileNameBytes.h"

// Each row pairs raw name bytes with whether they are valid UTF-8; the row name says which kind of
// bad sequence the row holds.
class TestFileNameBytes : public QObject {
    Q_OBJECT

  private slots:
    void roundTrip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");  // valid UTF-8: read as Qt reads it
        QTest::newRow("plain") << QByteArray("/data/Budget.xls") << true;
        QTest::newRow("accents") << QByteArray("/data/Qu\xc3\xa4rtal.xlsx") << true;
        // A four-byte sequence becomes a surrogate pair in QString, and hasUndecodableBytes must
        // not take the low half of that pair for a kept byte.
        QTest::newRow("low surrogate half of a pair") << QByteArray("\xf0\x9f\x92\x80.xls") << true;
        QTest::newRow("control bytes") << QByteArray("a\tb\nc\x01.xls") << true;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.xlsx") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80x") << false;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf b") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("cut short at the end") << QByteArray("x\xe2\x82") << false;
        QTest::newRow("invalid next to a pair") << QByteArray("\xff\xf0\x9f\x92\x80\xfe") << false;
    }

    void roundTrip() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // Every row, valid or not, must give back exactly the same bytes after the round trip
        // through QString.
        const QString name = fileNameFromBytes(bytes);
        QCOMPARE(fileNameBytes(name), bytes);
        QCOMPARE(hasUndecodableBytes(name), !valid);
        // Only for valid names must the result also agree with Qt's own decoding and encoding, in
        // both directions.
        if (valid) {
            QCOMPARE(name, QFile::decodeName(bytes));
            QCOMPARE(fileNameBytes(name), QFile::encodeName(name));
        }
    }

    void undecodableBytesAreKeptInPlace() {
        const QString name = fileNameFromBytes("caf\xe9.xlsx");
        // The undecodable byte 0xE9 becomes one unit, 0xDCE9, which carries the byte in its low
        // eight bits; 3 + 1 + 5 gives the size of 9.
        QCOMPARE(name.size(), 9);
        QCOMPARE(name.left(3), QStringLiteral("caf"));
        QCOMPARE(name.at(3).unicode(), char16_t(0xDCE9));
        QCOMPARE(name.mid(4), QStringLiteral(".xlsx"));
    }
};

QTEST_GUILESS_MAIN(TestFileNameBytes)
#include "tst_filenamebytes.moc"
