#pragma once

#include <QCursor>
#include <optional>

#include "shell/MousePointer.h"

class QWidget;

// A window's mouse pointer: the window keeps the number, since 11 doubles as its busy mark,
// and shows it as the arrow (0 and any unknown number), the wait cursor (11) or its custom
// shape (99; the arrow while it has none). Child widgets without a shape of their own show the
// window's.
class WindowPointer {
  public:
    explicit WindowPointer(QWidget* window);

    int value() const { return value_; }
    void set(int value);

    // The shape shown for the custom pointer (the window's mouse icon).
    void setCustomCursor(const QCursor& cursor);
    bool hasCustomCursor() const { return custom_.has_value(); }

    // The hover rule, applied to this window.
    void overButton() { set(PointerOverButton(value_)); }
    void overSurface() { set(PointerOverSurface(value_)); }

  private:
    void show();

    QWidget* window_;
    int value_ = kPointerDefault;
    std::optional<QCursor> custom_;
};
