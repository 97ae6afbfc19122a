// The office's error texts as a user reads them: what happened, never where in the office's
// sources, which hexadecimal code or which internal URL.

#include <QtTest>

#include "reduce/engines/libreoffice/OfficeMessage.h"

class TestOfficeMessage : public QObject {
    Q_OBJECT

  private slots:
    void plainWords_data();
    void plainWords();
};

// Each row pairs an error text as the office raises it with the one sentence a user should read
// instead, and plainWords compares the two for exact equality.
void TestOfficeMessage::plainWords_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("plain");
    // This row and the next fail in the same store call and differ only in the Class of the error,
    // Parameter here and Write there, yet expect different endings, so the wording must follow the
    // error class.
    QTest::newRow("save in a format without a writer")
        << "SfxBaseModel::impl_store <file:///tmp/tovrel51234567.xls> failed: 0x81a(Error "
           "Area:Io Class:Parameter Code:26) at ./sfx2/source/doc/sfxbasemodel.cxx:3207 at "
           "./sfx2/source/doc/sfxbasemodel.cxx:1783"
        << "LibreOffice could not save the workbook: this format cannot be written.";
    QTest::newRow("save that could not write")
        << "SfxBaseModel::impl_store <file:///home/ada/out/x.xlsx> failed: 0xc10(Error Area:Io "
           "Class:Write Code:16) at ./sfx2/source/doc/sfxbasemodel.cxx:3207"
        << "LibreOffice could not save the workbook: the file could not be written.";
    QTest::newRow("file of no known kind")
        << "Unsupported URL <file:///home/ada/notes.xls>: \"type detection failed\" at "
           "./framework/source/loadenv/loadenv.cxx:175"
        << "LibreOffice does not recognise the file as a workbook.";
    QTest::newRow("a plain message stays as it is") << "The sheet is protected."
                                                    << "The sheet is protected.";
    // The expected result keeps only the words between the internal name and the code: the
    // "ScCellRangeObj::setPropertyValue:" prefix, "0x1f" and the "at ./…:2201" place all go.
    QTest::newRow("internal names, codes and places go")
        << "ScCellRangeObj::setPropertyValue: unknown property 0x1f at ./sc/source/ui/unoobj/"
           "cellsuno.cxx:2201"
        << "unknown property";
    // A bare code and place, like the empty text in the next row, leaves no words, so the fixed
    // generic sentence is expected.
    QTest::newRow("nothing left in words") << "0x81a at ./sfx2/source/doc/objstor.cxx:12"
                                           << "LibreOffice reported an error.";
    QTest::newRow("empty") << ""
                           << "LibreOffice reported an error.";
}

void TestOfficeMessage::plainWords() {
    QFETCH(QString, raw);
    QFETCH(QString, plain);
    QCOMPARE(plainOfficeMessage(raw), plain);
}

QTEST_GUILESS_MAIN(TestOfficeMessage)
#include "tst_officemessage.moc"
