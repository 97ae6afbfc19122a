#include "filelist/RowDrag.h"

#include <QTreeWidget>
#include <utility>

#include "filelist/FileList.h"
#include "widgets/CursorFile.h"

RowDrag::RowDrag(FileList& list, QString dragIconPath, ScreenPointerPosition screenPosition)
    : list_(list),
      dragIconPath_(std::move(dragIconPath)),
      screenPosition_(std::move(screenPosition)) {}

void RowDrag::mouseDown() { armed_ = true; }

void RowDrag::itemClick() {
    // Read afresh at every click. Without a readable icon the list keeps its pointer: the drag
    // works the same, only its look is missing.
    try {
        list_.view()->viewport()->setCursor(LoadCursorFile(dragIconPath_));
        listPointer_ = kListPointerDrag;
    } catch (const std::exception&) {
    }
    // Moving with a button held must reorder rows here, never drag them out of the list.
    list_.view()->setDragEnabled(false);

    const int selected = list_.selectedRow();
    dragged_ = selected < 0 ? QPersistentModelIndex()
                            : QPersistentModelIndex(list_.view()->model()->index(selected, 0));
}

int RowDrag::draggedRow() const { return dragged_.isValid() ? dragged_.row() : -1; }

void RowDrag::mouseMove(const QPoint& listPosition) {
    if (!armed_) {
        return;
    }
    const int hit = list_.rowAt(listPosition);
    const int dragged = draggedRow();
    if (dragged < 0 || hit < 0) {
        return;
    }
    const QString draggedText = list_.text(dragged);
    if (list_.text(hit) == draggedText) {
        // Also the case while the pointer is still over the dragged row.
        return;
    }
    list_.setText(dragged, list_.text(hit));
    list_.setText(hit, draggedText);
    list_.selectRow(hit);
    dragged_ = QPersistentModelIndex(list_.view()->model()->index(hit, 0));
    scrollAround(hit);
}

void RowDrag::scrollAround(int row) {
    const int y = screenPosition_().y();
    if (y < kScrollUpAboveScreenY) {
        if (row >= 1) {
            list_.scrollToRow(row - 1);
        }
    } else if (y >= kScrollDownFromScreenY) {
        if (row + 1 < list_.count()) {
            list_.scrollToRow(row + 1);
        }
    }
}

void RowDrag::mouseUp() {
    armed_ = false;
    list_.view()->viewport()->unsetCursor();
    listPointer_ = kListPointerArrow;
}
