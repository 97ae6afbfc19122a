#pragma once

#include <QIcon>

// The program's application icon in all its sizes, shared by every window.
QIcon ApplicationIcon();
