#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The windows' fonts: Arial, which fontconfig serves as Liberation Sans where Arial is missing.
QFont ArialBold(qreal points);

// Places a control at its layout position and size, given in twips.
void PlaceInTwips(QWidget* control, int left, int top, int width, int height);

// A fixed single border with a client area of the given size in twips: minimise and close, no
// maximise, no resizing.
void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight);

// Where a window of size first appears in area (a screen's available part): centred, and moved
// right and down by one step for each copy of the program before this one (its window slot),
// so that windows of copies that run at once do not lie exactly on top of one another. The
// steps start again from the centre before the window would leave the area.
QPoint cascadedCentre(const QRect& area, const QSize& size, int slot);

// Moves window to cascadedCentre on the screen it is shown on.
void PlaceCascadedCentre(QWidget* window, int slot);
