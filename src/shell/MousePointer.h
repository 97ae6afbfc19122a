#pragma once

// Mouse pointer numbers of a window. The hourglass doubles as the busy mark: the batch run sets
// it, and the handlers that edit the file list leave the list alone while it shows.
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
