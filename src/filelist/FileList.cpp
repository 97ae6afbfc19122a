/*
 * Wraps a QTreeWidget's top-level items as the numbered rows of the file queue. Every access to a
 * single row goes through item, which throws for a missing row. The two free functions leave the
 * list unchanged while the window pointer shows the hourglass.
 */
#include "filelist/FileList.h"

#include <QTreeWidget>

#include "shell/DescribedError.h"
#include "shell/MousePointer.h"

FileList::FileList(QTreeWidget* view) : view_(view) {}

void FileList::append(const QString& path) {
    auto* row = new QTreeWidgetItem;
    row->setText(0, path);
    view_->addTopLevelItem(row);
}

int FileList::count() const { return view_->topLevelItemCount(); }

QTreeWidgetItem* FileList::item(int row) const {
    QTreeWidgetItem* found = view_->topLevelItem(row);
    // topLevelItem gives null for any row outside 0 to count minus one, including -1, so text,
    // setText, removeRow, selectRow and scrollToRow all throw here instead of dereferencing null.
    if (!found) {
        throw DescribedError(QStringLiteral("Index out of bounds."));
    }
    return found;
}

QString FileList::text(int row) const { return item(row)->text(0); }

void FileList::setText(int row, const QString& text) { item(row)->setText(0, text); }

void FileList::removeRow(int row) {
    QTreeWidgetItem* doomed = item(row);
    // A single-selection view selects the row after a removed current row; only the rows the
    // user selected stay selected.
    QList<QTreeWidgetItem*> selected = view_->selectedItems();
    selected.removeAll(doomed);
    // Deleting the item also takes it out of the view; the selection is then rebuilt from the list
    // saved before the deletion.
    delete doomed;
    view_->clearSelection();
    for (QTreeWidgetItem* kept : selected) {
        kept->setSelected(true);
    }
}

void FileList::clear() { view_->clear(); }

QStringList FileList::texts() const {
    QStringList all;
    const int n = count();
    all.reserve(n);
    for (int row = 0; row < n; ++row) {
        all.append(text(row));
    }
    return all;
}

int FileList::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = view_->selectedItems();
    // With several rows selected, the first item in the view's selection list is the one reported.
    return selected.isEmpty() ? -1 : view_->indexOfTopLevelItem(selected.first());
}

void FileList::selectRow(int row) {
    QTreeWidgetItem* chosen = item(row);
    // setCurrentItem comes first because it can change the selection itself; clearing afterwards
    // leaves exactly this row selected.
    view_->setCurrentItem(chosen);
    view_->clearSelection();
    chosen->setSelected(true);
}

int FileList::rowAt(const QPoint& viewportPosition) const {
    QTreeWidgetItem* found = view_->itemAt(viewportPosition);
    return found ? view_->indexOfTopLevelItem(found) : -1;
}

void FileList::scrollToRow(int row) { view_->scrollToItem(item(row)); }

void RemoveSelectedRow(FileList& list, int windowPointer) {
    if (windowPointer == kPointerHourglass || list.count() == 0) {
        return;
    }
    const int selected = list.selectedRow();
    if (selected < 0) {
        return;
    }
    list.removeRow(selected);
}

void ClearList(FileList& list, int windowPointer) {
    if (windowPointer != kPointerHourglass) {
        list.clear();
    }
}
