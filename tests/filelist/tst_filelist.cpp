/*
 * Tests FileList, a list of path rows held in a QTreeWidget, and RowDrag, which moves a pressed
 * row by exchanging it with each row the pointer crosses while a button is held. A drag needs
 * mouseDown, then the row's selection and itemClick, and only mouseMove calls made while armed
 * exchange rows; mouseUp disarms and restores the list's pointer. RemoveSelectedRow and ClearList
 * take a pointer value and refuse to act for the busy value 11. ListHarness shows a real, small
 * list, so row geometry, visibility and scrolling can be checked.
 */
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "filelist/FileList.h"
#include "filelist/RowDrag.h"
#include "shell/DescribedError.h"
#include "shell/SharedUtilities.h"
#include "support/TestCursorFiles.h"

namespace {

// A shown list with a few rows visible at a time, as in the main window.
struct ListHarness {
    // Declared before list and dir before drag, since each later member is built from the earlier
    // ones in declaration order.
    QTreeWidget view;
    FileList list{&view};
    // Screen y 330 lies between the 305 and 365 limits in autoScrollByScreenPosition, so no drag
    // scrolls unless a test moves the pointer.
    QPoint screenPointer{0, 330};
    QTemporaryDir dir;
    // The drag pointer is read from drag.ico in the temporary folder, a file that does not exist
    // until a test writes it.
    RowDrag drag{list, dir.filePath(QStringLiteral("drag.ico")), [this] { return screenPointer; }};

    explicit ListHarness(int rows) {
        view.setColumnCount(1);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        // 140 pixels high shows only a few rows, so a 30-row list needs scrolling.
        view.resize(300, 140);
        for (int i = 0; i < rows; ++i) {
            list.append(QStringLiteral("/r%1.xls").arg(i));
        }
        view.show();
        // Row rectangles are only meaningful once the view is on screen; failing to wait only
        // warns.
        if (!QTest::qWaitForWindowExposed(&view)) {
            qWarning("The list was not exposed.");
        }
    }

    QPoint centre(int row) const { return view.visualItemRect(view.topLevelItem(row)).center(); }
    // True only when the whole row lies inside the viewport, not when it is partly cut off.
    bool visible(int row) const {
        return view.viewport()->rect().contains(view.visualItemRect(view.topLevelItem(row)));
    }
    // A press on the row (which selects it and reports the item click).
    void pressOn(int row) {
        // The same order as a real press: button down, the row becomes selected, then the item
        // click arms the drag on that row.
        drag.mouseDown();
        list.selectRow(row);
        drag.itemClick();
    }
};

}  // namespace

class TestFileList : public QObject {
    Q_OBJECT

  private slots:
    void appendCountTextAndClear() {
        QTreeWidget view;
        FileList list(&view);
        QCOMPARE(list.count(), 0);
        list.append(QStringLiteral("/data/Book1.xls"));
        list.append(QStringLiteral("/data/Book1.xls"));    // duplicates are kept
        list.append(QStringLiteral("/missing/Ä b.xlsx"));  // not checked against the disk
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.texts(), (QStringList{"/data/Book1.xls", "/data/Book1.xls",
                                            QStringLiteral("/missing/Ä b.xlsx")}));
        QCOMPARE(list.text(2), QStringLiteral("/missing/Ä b.xlsx"));
        QVERIFY(ListContainsText(list, QStringLiteral("/data/Book1.xls")));
        // Matching is exact, letter case included.
        QVERIFY(!ListContainsText(list, QStringLiteral("/data/book1.xls")));
        list.removeRow(0);
        QCOMPARE(list.count(), 2);
        list.clear();
        QCOMPARE(list.count(), 0);
    }

    void rowsOutOfRangeFail_data() {
        QTest::addColumn<int>("row");
        QTest::newRow("before the first") << -1;
        // With two rows, -1 and 2 are the nearest invalid rows on each side.
        QTest::newRow("after the last") << 2;
    }
    void rowsOutOfRangeFail() {
        QFETCH(int, row);
        QTreeWidget view;
        FileList list(&view);
        list.append(QStringLiteral("/a.xls"));
        list.append(QStringLiteral("/b.xls"));
        QVERIFY_THROWS_EXCEPTION(DescribedError, list.text(row));
        QVERIFY_THROWS_EXCEPTION(DescribedError, list.setText(row, QStringLiteral("/c.xls")));
        QVERIFY_THROWS_EXCEPTION(DescribedError, list.removeRow(row));
        // Each failing call leaves the rows untouched.
        QCOMPARE(list.texts(), (QStringList{"/a.xls", "/b.xls"}));
    }

    void editingRespectsTheBusyMark_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<QStringList>("afterRemove");
        QTest::addColumn<int>("afterClear");
        // Pointer values 0 and 99 let both removal and clearing act; 11 refuses both, leaving all
        // three rows.
        QTest::newRow("idle") << 0 << QStringList{"/a.xls", "/c.xls"} << 0;
        QTest::newRow("hand") << 99 << QStringList{"/a.xls", "/c.xls"} << 0;
        QTest::newRow("busy") << 11 << QStringList{"/a.xls", "/b.xls", "/c.xls"} << 3;
    }
    void editingRespectsTheBusyMark() {
        QFETCH(int, pointer);
        QFETCH(QStringList, afterRemove);
        QFETCH(int, afterClear);
        QTreeWidget view;
        FileList list(&view);
        for (const char* path : {"/a.xls", "/b.xls", "/c.xls"}) {
            list.append(QLatin1String(path));
        }
        list.selectRow(1);
        RemoveSelectedRow(list, pointer);
        QCOMPARE(list.texts(), afterRemove);
        ClearList(list, pointer);
        QCOMPARE(list.count(), afterClear);
    }

    void removingSelectsNoOtherRow_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("selectedAfter");
        QTest::newRow("the selected row") << 1 << 1 << -1;
        QTest::newRow("the last row, selected") << 2 << 2 << -1;
        // The selection stays on its row, which moves from 2 to 1 when a row above it goes.
        QTest::newRow("a row before the selected one") << 2 << 0 << 1;
        QTest::newRow("the current row, not selected") << -1 << 1 << -1;
    }
    void removingSelectsNoOtherRow() {
        QFETCH(int, selected);
        QFETCH(int, removed);
        QFETCH(int, selectedAfter);
        ListHarness h(3);
        // The row is made current but not selected, so removal must not select it.
        h.view.setCurrentItem(h.view.topLevelItem(removed));
        h.view.clearSelection();
        if (selected >= 0) {
            h.list.selectRow(selected);
        }
        h.list.removeRow(removed);
        QCOMPARE(h.list.selectedRow(), selectedAfter);
        // So a second Delete finds nothing to remove.
        if (selectedAfter < 0) {
            RemoveSelectedRow(h.list, 0);
            QCOMPARE(h.list.count(), 2);
        }
    }

    void dragCarriesTheRowDown() {
        ListHarness h(4);
        h.pressOn(0);
        // Reached this way: over row 1 rows 0 and 1 swap, giving r1 r0; over row 2 they swap
        // again, giving r1 r2 r0 r3.
        h.drag.mouseMove(h.centre(0));  // still over the dragged row
        h.drag.mouseMove(h.centre(1));
        h.drag.mouseMove(h.centre(2));
        h.drag.mouseUp();
        QCOMPARE(h.list.texts(), (QStringList{"/r1.xls", "/r2.xls", "/r0.xls", "/r3.xls"}));
        // The selection and the dragged row follow the carried row to 2.
        QCOMPARE(h.list.selectedRow(), 2);
        QCOMPARE(h.drag.draggedRow(), 2);
        QVERIFY(!h.drag.armed());
    }

    void duplicateTextIsNotExchanged() {
        ListHarness h(0);
        for (const char* path : {"/same.xls", "/other.xls", "/same.xls"}) {
            h.list.append(QLatin1String(path));
        }
        h.pressOn(0);
        // Row 2 has the same text as the dragged row 0, so nothing swaps and the dragged row stays
        // 0; row 1 differs and swaps.
        h.drag.mouseMove(h.centre(2));
        QCOMPARE(h.list.texts(), (QStringList{"/same.xls", "/other.xls", "/same.xls"}));
        QCOMPARE(h.drag.draggedRow(), 0);
        h.drag.mouseMove(h.centre(1));
        QCOMPARE(h.list.texts(), (QStringList{"/other.xls", "/same.xls", "/same.xls"}));
    }

    void noExchangeUnlessArmedOrOffTheRows() {
        ListHarness h(3);
        h.list.selectRow(0);
        // Selecting and clicking without mouseDown does not arm, so the next move exchanges
        // nothing.
        h.drag.itemClick();
        h.drag.mouseMove(h.centre(1));  // no button down
        h.drag.mouseDown();
        // Armed now, but the pointer is below every row, so there is no row to exchange with.
        h.drag.mouseMove(QPoint(10, h.view.viewport()->height() - 2));  // below the rows
        QCOMPARE(h.list.texts(), (QStringList{"/r0.xls", "/r1.xls", "/r2.xls"}));
    }

    void draggedRowOutlivesTheDrag() {
        ListHarness h(3);
        h.pressOn(0);
        h.drag.mouseUp();
        // A later press beside the rows arms again and carries the row of the last click.
        h.drag.mouseDown();
        h.drag.mouseMove(h.centre(1));
        QCOMPARE(h.list.texts(), (QStringList{"/r1.xls", "/r0.xls", "/r2.xls"}));
    }

    void removedDraggedRowCountsAsNone_data() {
        QTest::addColumn<bool>("clearAll");
        QTest::newRow("row removed") << false;
        QTest::newRow("list cleared and filled again") << true;
    }
    void removedDraggedRowCountsAsNone() {
        QFETCH(bool, clearAll);
        ListHarness h(3);
        h.pressOn(1);
        if (clearAll) {
            h.list.clear();
            for (const char* path : {"/x.xls", "/y.xls"}) {
                h.list.append(QLatin1String(path));
            }
        } else {
            h.list.removeRow(1);
        }
        // Removing the dragged row, or clearing the list, leaves no dragged row, so later moves
        // exchange nothing.
        QCOMPARE(h.drag.draggedRow(), -1);
        const QStringList before = h.list.texts();
        h.drag.mouseMove(h.centre(0));
        h.drag.mouseMove(h.centre(1));
        QCOMPARE(h.list.texts(), before);
    }

    void dragPointerFromIconFile() {
        ListHarness h(2);
        QWidget* viewport = h.view.viewport();
        // Without the icon file the list keeps its pointer, and the drag still works.
        h.pressOn(0);
        QCOMPARE(h.drag.listPointer(), kListPointerArrow);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
        h.drag.mouseMove(h.centre(1));
        QCOMPARE(h.list.texts(), (QStringList{"/r1.xls", "/r0.xls"}));
        h.drag.mouseUp();

        // Written between two presses; the second press shows the bitmap pointer, so the file is
        // looked for at each press.
        QVERIFY(writeIconFile(h.dir.filePath(QStringLiteral("drag.ico"))));
        h.pressOn(1);
        QCOMPARE(h.drag.listPointer(), kListPointerDrag);
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        h.drag.mouseUp();
        QCOMPARE(h.drag.listPointer(), kListPointerArrow);
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }

    // The dragged row crosses onto the first or the last visible row, with the pointer at the
    // given screen row; the row beyond it comes into view or not. Over a row with the same text
    // nothing is exchanged and nothing scrolls.
    void autoScrollByScreenPosition_data() {
        QTest::addColumn<bool>("upwards");
        QTest::addColumn<int>("screenY");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("up, above 305") << true << 304 << false << true;
        QTest::newRow("up, at 305") << true << 305 << false << false;
        QTest::newRow("up, at 364") << true << 364 << false << false;
        QTest::newRow("up, at 365 (would go down)") << true << 365 << false << false;
        QTest::newRow("down, at 364") << false << 364 << false << false;
        QTest::newRow("down, at 365") << false << 365 << false << true;
        QTest::newRow("down, above 305 (would go up)") << false << 100 << false << false;
        QTest::newRow("up over a duplicate") << true << 100 << true << false;
        QTest::newRow("down over a duplicate") << false << 600 << true << false;
    }
    void autoScrollByScreenPosition() {
        QFETCH(bool, upwards);
        QFETCH(int, screenY);
        QFETCH(bool, duplicate);
        QFETCH(bool, scrolled);
        ListHarness h(30);
        // Scrolled to the middle, so the first and the last fully visible rows each have a hidden
        // row beyond them.
        h.list.scrollToRow(12);
        int first = 0;
        while (!h.visible(first)) {
            ++first;
        }
        int last = first;
        while (last + 1 < h.list.count() && h.visible(last + 1)) {
            ++last;
        }
        QVERIFY(first > 0 && last + 1 < h.list.count());
        // Upwards the row after the first visible one is carried onto it and the one above it may
        // come into view; downwards it is the mirror case at the last visible row.
        const int from = upwards ? first + 1 : last - 1;
        const int onto = upwards ? first : last;
        const int beyond = upwards ? first - 1 : last + 1;
        if (duplicate) {
            // Giving the target the carried text tests that an equal text means no exchange and no
            // scroll.
            h.list.setText(onto, h.list.text(from));
        }
        const QString carried = h.list.text(from);
        h.screenPointer = QPoint(400, screenY);
        h.pressOn(from);
        h.drag.mouseMove(h.centre(onto));
        QCOMPARE(h.list.text(onto), carried);
        // After an exchange the carried row is at onto; over a duplicate it stays at from.
        QCOMPARE(h.drag.draggedRow(), duplicate ? from : onto);
        QCOMPARE(h.visible(beyond), scrolled);
    }

    void noScrollAboveTheFirstRow() {
        ListHarness h(5);
        h.screenPointer = QPoint(400, 100);
        h.pressOn(1);
        // Screen y 100 would scroll upwards, but row 0 has nothing above it; the exchange still
        // happens and row 0 stays in view.
        h.drag.mouseMove(h.centre(0));
        QCOMPARE(h.list.text(0), QStringLiteral("/r1.xls"));
        QVERIFY(h.visible(0));
    }
};

// QTEST_MAIN creates the QApplication the shown list needs.
QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
