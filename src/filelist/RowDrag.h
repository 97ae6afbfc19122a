#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <functional>

class FileList;

// The pointer's position on the screen, in pixels (QCursor::pos in the program).
using ScreenPointerPosition = std::function<QPoint()>;

// Screen rows that decide the scrolling during a drag: with the pointer above the first, the
// row before the pointer's row is scrolled into view; from the second on, the row after it.
inline constexpr int kScrollUpAboveScreenY = 305;
inline constexpr int kScrollDownFromScreenY = 365;

// The list's own pointer numbers.
inline constexpr int kListPointerArrow = 1;
inline constexpr int kListPointerDrag = 99;

// Reordering the file list by dragging a row over the others. The dragged row's text travels
// with the pointer by exchanging texts with each row it crosses; rows are never moved or
// inserted, so the list keeps its rows and only their texts change places.
//
// armed: a mouse button went down on the list and has not come up yet.
// dragged: the row selected at the most recent item click; it outlives the drag, and a row
//          that has since been removed counts as none.
class RowDrag {
  public:
    RowDrag(FileList& list, QString dragIconPath, ScreenPointerPosition screenPosition);

    // Any button goes down on the list.
    void mouseDown();

    // A row was clicked: the list shows the drag pointer from the icon file (a file that cannot
    // be read keeps the pointer it has), and the selected row becomes the dragged one.
    void itemClick();

    // The pointer moved to a point of the list's viewport. While armed, the dragged text is
    // exchanged with the text of the row under the pointer unless both are equal, the selection
    // follows it, and the list scrolls by the pointer's screen position.
    void mouseMove(const QPoint& listPosition);

    // Any button comes up: the drag ends and the list shows the arrow again.
    void mouseUp();

    bool armed() const { return armed_; }
    // The dragged row, or -1 when there is none.
    int draggedRow() const;
    // The list's own pointer: the arrow (1) or the drag pointer (99).
    int listPointer() const { return listPointer_; }

  private:
    void scrollAround(int row);

    FileList& list_;
    QString dragIconPath_;
    ScreenPointerPosition screenPosition_;
    bool armed_ = false;
    QPersistentModelIndex dragged_;
    int listPointer_ = kListPointerArrow;
};
