#include "widgets/WindowPointer.h"

#include <QWidget>

WindowPointer::WindowPointer(QWidget* window) : window_(window) {}

void WindowPointer::set(int value) {
    value_ = value;
    show();
}

void WindowPointer::setCustomCursor(const QCursor& cursor) {
    custom_ = cursor;
    show();
}

void WindowPointer::show() {
    if (value_ == kPointerHourglass) {
        window_->setCursor(Qt::WaitCursor);
    } else if (value_ == kPointerCustom && custom_) {
        window_->setCursor(*custom_);
    } else {
        // The arrow: children that set no shape of their own inherit it.
        window_->unsetCursor();
    }
}
