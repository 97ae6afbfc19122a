// The progress line on standard error: on a terminal only, rewritten in place.

#include <QTest>
#include <QTextStream>

#include "cli/ProgressLine.h"

class TestProgressLine : public QObject {
    Q_OBJECT

  private slots:
    // On a terminal each write starts with a carriage return and the ANSI erase-to-end-of-line
    // sequence, so every show replaces the last one; tab and newline in a name become '?', and a
    // clear with nothing shown writes nothing.
    void onATerminal() {
        QString written;
        QTextStream err(&written);
        {
            ProgressLine line(err, true);
            line.show(1, 12, QStringLiteral("in/Book ä.xlsx"));
            line.show(2, 12, QStringLiteral("bad\tname\n.xls"));
            line.clear();
            line.clear();  // nothing more to take away
            line.show(12, 12, QStringLiteral("last.ods"));
        }  // the line goes with the run
        QCOMPARE(written, QStringLiteral("\r\033[Kfile 1 of 12: in/Book ä.xlsx"
                                         "\r\033[Kfile 2 of 12: bad?name?.xls"
                                         "\r\033[K"
                                         "\r\033[Kfile 12 of 12: last.ods"
                                         "\r\033[K"));
    }

    // When the stream is not a terminal, no show, clear or destruction writes anything.
    void elsewhereNothing() {
        QString written;
        QTextStream err(&written);
        {
            ProgressLine line(err, false);
            line.show(1, 2, QStringLiteral("a.xls"));
            line.clear();
        }
        QCOMPARE(written, QString());
    }
};

QTEST_APPLESS_MAIN(TestProgressLine)
#include "tst_progressline.moc"
