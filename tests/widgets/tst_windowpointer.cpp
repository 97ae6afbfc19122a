/*
 * Tests WindowPointer, which keeps a numeric pointer value for a window and sets the window's
 * cursor from it, and LoadCursorFile, which reads cursor and icon files. The values used are 0 for
 * the arrow, 11 for the wait cursor and 99 for the custom bitmap cursor, which shows as the arrow
 * until a custom cursor is given. The hover rule turns 0 into 99 over a button and 99 back into 0
 * over the surface, and leaves 11 alone both times. Cursor files are written into dir_, one
 * temporary folder shared by all the tests.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "shell/DescribedError.h"
#include "support/TestCursorFiles.h"
#include "widgets/CursorFile.h"
#include "widgets/WindowPointer.h"

class TestWindowPointer : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

  private slots:
    void hoverRule_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("overButton");
        QTest::addColumn<int>("overSurface");
        // Columns: the starting value, the value after overButton and the value after overSurface.
        QTest::newRow("arrow") << 0 << 99 << 0;
        QTest::newRow("hand") << 99 << 99 << 0;
        QTest::newRow("hourglass stays") << 11 << 11 << 11;
    }
    void hoverRule() {
        QFETCH(int, current);
        QFETCH(int, overButton);
        QFETCH(int, overSurface);
        QWidget window;
        WindowPointer pointer(&window);
        pointer.set(current);
        pointer.overButton();
        QCOMPARE(pointer.value(), overButton);
        // The starting value is set again, so overSurface is checked from the same start and not
        // from overButton's result.
        pointer.set(current);
        pointer.overSurface();
        QCOMPARE(pointer.value(), overSurface);
    }

    void shapes_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("withCustom");
        QTest::addColumn<int>("shape");
        QTest::newRow("0 arrow") << 0 << true << int(Qt::ArrowCursor);
        QTest::newRow("11 wait") << 11 << true << int(Qt::WaitCursor);
        QTest::newRow("99 hand") << 99 << true << int(Qt::BitmapCursor);
        // Without a custom cursor, 99 shows the arrow, although value() still reports 99.
        QTest::newRow("99 without hand file") << 99 << false << int(Qt::ArrowCursor);
    }
    void shapes() {
        QFETCH(int, value);
        QFETCH(bool, withCustom);
        QFETCH(int, shape);
        QWidget window;
        QWidget child(&window);
        WindowPointer pointer(&window);
        if (withCustom) {
            pointer.setCustomCursor(QCursor(QPixmap(16, 16), 3, 4));
        }
        // Setting 99 first means every row changes an existing cursor, so the 0 row cannot pass
        // just by keeping the window's default arrow.
        pointer.set(99);
        pointer.set(value);
        QCOMPARE(pointer.value(), value);
        QCOMPARE(int(window.cursor().shape()), shape);
        // Controls without a shape of their own show the window's.
        QCOMPARE(int(child.cursor().shape()), shape);
    }

    // A custom cursor given after 99 was set must replace the arrow at once, keeping its hot spot
    // (3, 4).
    void customShapeArrivingLaterIsShown() {
        QWidget window;
        WindowPointer pointer(&window);
        pointer.set(99);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        pointer.setCustomCursor(QCursor(QPixmap(16, 16), 3, 4));
        QCOMPARE(window.cursor().shape(), Qt::BitmapCursor);
        QCOMPARE(window.cursor().hotSpot(), QPoint(3, 4));
    }

    void loadCursorFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("cursor keeps its hot spot") << "cur" << QPoint(11, 1);
        // An icon file carries no hot spot, so the loaded cursor points with the middle of its 32
        // × 32 image: (16, 16).
        QTest::newRow("icon points with its centre") << "ico" << QPoint(16, 16);
    }
    void loadCursorFile() {
        QFETCH(QString, kind);
        QFETCH(QPoint, hotSpot);
        // Upper-case name, as the program's own resource files have.
        const QString path = dir_.filePath(QStringLiteral("POINTER.") + kind.toUpper());
        // writeCursorFile writes an icon and then patches its header into a cursor with hot spot
        // (11, 1).
        QVERIFY(kind == QLatin1String("cur") ? writeCursorFile(path, 11, 1) : writeIconFile(path));
        const QCursor cursor = LoadCursorFile(path);
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
        QCOMPARE(cursor.hotSpot(), hotSpot);
    }

    void unreadableCursorFileThrows_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not an image") << QByteArray("just some text, not a cursor");
    }
    void unreadableCursorFileThrows() {
        QFETCH(QByteArray, content);
        const QString path = dir_.filePath(QStringLiteral("bad.cur"));
        // dir_ is shared, so a file left by the other row is removed; only then does "missing"
        // really have no file.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            LoadCursorFile(path);
            QFAIL("no failure");
        } catch (const DescribedError& e) {
            // The error text must name the failing path; if it does not, the text itself is
            // printed with the failure.
            QVERIFY2(e.description().contains(path), qPrintable(e.description()));
        }
    }
};

QTEST_MAIN(TestWindowPointer)
#include "tst_windowpointer.moc"
