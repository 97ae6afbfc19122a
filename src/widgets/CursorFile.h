#pragma once

#include <QCursor>
#include <QString>

// Reads a Windows cursor file (.cur) or icon file (.ico) as a pointer shape, from its first
// image. A cursor keeps the hot spot its file names; an icon's hot spot is its centre, as when
// Windows uses an icon as a pointer. Throws DescribedError when the file cannot be read or holds
// no image in either format.
QCursor LoadCursorFile(const QString& path);
