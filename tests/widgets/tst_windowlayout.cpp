// Where the windows of several running copies of the program first appear.

#include <QTest>

#include "widgets/WindowLayout.h"

class TestWindowLayout : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives an area, a window size and a copy's slot, and expects the window's top-left
    // corner.
    void placesOfCopies_data() {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        const QSize main(536, 354);
        // Centred: (1920 - 536) / 2 = 692, (1080 - 354) / 2 = 363.
        QTest::newRow("first copy, centred") << screen << main << 0 << QPoint(692, 363);
        // Each later slot moves 32 pixels right and down: slot 1 is (692 + 32, 363 + 32).
        QTest::newRow("second copy") << screen << main << 1 << QPoint(724, 395);
        // Slot 4 is 4 × 32 = 128 pixels on: (692 + 128, 363 + 128).
        QTest::newRow("fifth copy") << screen << main << 4 << QPoint(820, 491);
        // Below the centre are 1080 - 363 - 354 = 363 pixels: 11 steps fit, the 12th starts
        // again from the centre.
        QTest::newRow("last place that fits") << screen << main << 11 << QPoint(1044, 715);
        QTest::newRow("starts again") << screen << main << 12 << QPoint(692, 363);
        // The centre is offset by the area's origin: x = 1920 + 692 = 2612 and y = 30 + (1050 -
        // 354) / 2 = 378, so one step gives (2644, 410).
        QTest::newRow("area not at the origin")
            << QRect(1920, 30, 1920, 1050) << main << 1 << QPoint(2644, 410);
        // With no room below the centre, slot 3 falls back to the centred place, here the area's
        // corner.
        QTest::newRow("window as large as the area")
            << QRect(0, 0, 536, 354) << main << 3 << QPoint(0, 0);
        // A larger window centres at negative offsets, (400 - 536) / 2 = -68 and (300 - 354) / 2 =
        // -27, and slot 2 stays there.
        QTest::newRow("window larger than the area")
            << QRect(0, 0, 400, 300) << main << 2 << QPoint(-68, -27);
    }
    void placesOfCopies() {
        QFETCH(QRect, area);
        QFETCH(QSize, size);
        QFETCH(int, slot);
        QTEST(::cascadedCentre(area, size, slot), "expected");
    }
};

// Runs without an application object, since cascadedCentre is given only rectangles and sizes.
QTEST_APPLESS_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
