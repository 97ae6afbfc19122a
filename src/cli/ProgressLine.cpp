#include "cli/ProgressLine.h"

namespace {

// Back to the line's start, then erase to its end.
constexpr const char* kEraseLine = "\r\033[K";

}  // namespace

void ProgressLine::show(int number, int count, const QString& name) {
    if (!terminal_) {
        return;
    }
    // Control characters in a name would move the cursor.
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = u'?';
        }
    }
    err_ << kEraseLine << "file " << number << " of " << count << ": " << shown;
    err_.flush();
    shown_ = true;
}

void ProgressLine::clear() {
    if (shown_) {
        err_ << kEraseLine;
        err_.flush();
        shown_ = false;
    }
}
