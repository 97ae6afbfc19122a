#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The skin file beside the program: a Qt style sheet.
QString SkinFilePath(const QString& programFolder);

// True when the skin file is there as an ordinary file: a folder or a hidden file of that name
// does not count.
bool SkinFileIsPresent(const QString& path);

// The system's button-face colour.
QColor ButtonFaceColor();

// The windows' plain background: white.
void ApplyPlainBackground(QWidget* window);

// Without the skin file nothing happens: the window keeps its plain colours. With it, the
// window and its plain controls (option buttons, check boxes, frames, labels) take the
// button-face colour, and the skin becomes the style sheet of the whole program, so that every
// window and box opened later wears it too. Throws DescribedError when the file is there but
// cannot be read; the colours already set stay.
void ApplySkin(QWidget* window, const QString& programFolder);

// Gives the window and its plain controls the button-face colour, skin or not.
void ApplyButtonFaceColor(QWidget* window);
