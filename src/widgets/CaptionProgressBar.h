#pragma once

#include <QProgressBar>

// A progress bar that shows its text exactly as set. A plain bar reads the text as a format,
// so a file name holding "%p" or "%v" would show numbers in its place.
class CaptionProgressBar : public QProgressBar {
  public:
    using QProgressBar::QProgressBar;
    QString text() const override { return format(); }
};
