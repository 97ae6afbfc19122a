#pragma once

#include <QFont>

class QWidget;

// The windows' fonts: Arial, which fontconfig serves as Liberation Sans where Arial is missing.
QFont ArialBold(qreal points);

// Places a control at its layout position and size, given in twips.
void PlaceInTwips(QWidget* control, int left, int top, int width, int height);

// A fixed single border with a client area of the given size in twips: minimise and close, no
// maximise, no resizing.
void MakeFixedWindow(QWidget* window, int clientWidth, int clientHeight);
