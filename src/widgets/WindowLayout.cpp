/*
 * Sizing and placing of windows and controls: twips are converted to pixels, windows get a fixed
 * size, and each window's first position is centred and then stepped by its slot.
 */
#include "widgets/WindowLayout.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "widgets/Twips.h"

QFont ArialBold(qreal points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

void PlaceInTwips(QWidget* control, int left, int top, int width, int height) {
    // Each value is rounded on its own, so the right edge can differ from rounding left + width:
    // 10 and 10 twips give 1 + 1 = 2 pixels, while 20 twips round to 1.
    control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                         TwipsToPixels(height));
}

void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight) {
    // CustomizeWindowHint keeps only the title-bar buttons listed, which leaves out maximise.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(TwipsToPixels(clientWidth), TwipsToPixels(clientHeight));
}

QPoint cascadedCentre(const QRect& area, const QSize& size, int slot) {
    // About one title bar, so that the earlier window's title stays in sight.
    constexpr int kStep = 32;
    const QPoint centred = area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                   (area.height() - size.height()) / 2);
    const int roomRight = area.right() - (centred.x() + size.width() - 1);
    const int roomBelow = area.bottom() - (centred.y() + size.height() - 1);
    // Example: with a 1920×1040 area at 0,0 and an 800×600 frame, the centre is 560,220, the room
    // is 560 right and 220 below, and 220/32 + 1 gives 7 places. Slot 8 then takes 1 step, to
    // 592,252. When a window is larger than the area, the room is negative and max() keeps one
    // place, the plain centre.
    const int places = std::max(1, std::min(roomRight, roomBelow) / kStep + 1);
    const int steps = std::max(0, slot) % places;
    return centred + QPoint(steps * kStep, steps * kStep);
}

void PlaceCascadedCentre(QWidget* window, int slot) {
    // Without a screen the window keeps its current position.
    if (const QScreen* screen = window->screen()) {
        // move() places the frame, so the frame is what is centred.
        window->move(
            cascadedCentre(screen->availableGeometry(), window->frameGeometry().size(), slot));
    }
}
