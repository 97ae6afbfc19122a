#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// The queue of workbooks in the main window: one text per row, the path of one workbook, shown
// in the list's single column. Rows are numbered from 0 in display order. Rows are only ever
// added at the end; duplicates are allowed and nothing is checked about the paths. The rows are
// the only record of the queue.
class FileList {
  public:
    explicit FileList(QTreeWidget* view);

    QTreeWidget* view() const { return view_; }

    // Adds a row at the end whose text is exactly path.
    void append(const QString& path);

    int count() const;

    // The text of a row. Throws DescribedError for a row that does not exist.
    QString text(int row) const;
    void setText(int row, const QString& text);

    // Removes one row; the others keep their order and their selection. Throws DescribedError
    // for a row that does not exist.
    void removeRow(int row);

    // Removes every row.
    void clear();

    // Every row's text, in order.
    QStringList texts() const;

    // The selected row, or -1 when none is.
    int selectedRow() const;
    // Selects the row (and only it).
    void selectRow(int row);

    // The row at a point of the list's viewport, or -1 off the rows.
    int rowAt(const QPoint& viewportPosition) const;

    // Scrolls as little as needed to show the row.
    void scrollToRow(int row);

  private:
    QTreeWidgetItem* item(int row) const;

    QTreeWidget* view_;
};

// Removes the selected row (Delete key, double-click) unless the window is busy (its pointer
// shows the hourglass). An empty list or no selection changes nothing.
void RemoveSelectedRow(FileList& list, int windowPointer);

// Removes every row ("Clear List") unless the window is busy.
void ClearList(FileList& list, int windowPointer);
