#pragma once

#include <QCursor>
#include <optional>

class QWidget;

// Mouse pointer numbers of a window.
inline constexpr int kPointerDefault = 0;     // the arrow
inline constexpr int kPointerHourglass = 11;  // a long operation runs; also the busy mark
inline constexpr int kPointerCustom = 99;     // the window's own shape (the hand cursor)

// The hover rule of every window: over a push button the custom pointer, over the bare surface
// the arrow; while the hourglass shows, neither changes it.
constexpr int PointerOverButton(int current) {
    return current == kPointerHourglass ? current : kPointerCustom;
}
constexpr int PointerOverSurface(int current) {
    return current == kPointerHourglass ? current : kPointerDefault;
}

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
