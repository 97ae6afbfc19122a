#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "filelist/FileList.h"
#include "filelist/RowDrag.h"
#include "reduce/BatchRun.h"
#include "reduce/ReduceProgress.h"
#include "shell/SettingsStore.h"
#include "widgets/WindowPointer.h"

class QDragMoveEvent;
class QDropEvent;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class RandomNumbers;
class ShellDialogs;
class SpreadsheetEngine;

// What the main window works with; the program passes the real services, tests their own.
struct Form1Services {
    ShellDialogs& dialogs;
    SpreadsheetEngine& engine;
    // The folder the program's resources lie in (cursor files, skin, samples, user guide).
    QString programFolder;
    RandomNumbers& random;
    // The pointer's screen position, for the scrolling while rows are dragged.
    ScreenPointerPosition screenPointerPosition;
    // Ends the program at once, also from the middle of a run.
    std::function<void()> endProgram;
    // The results window; its first use loads it without showing it.
    std::function<BatchResults&()> results = {};
    // The engine whose application the start-up check creates; engine when not given. The
    // check starts a real office even when engine would start one only for some workbooks.
    SpreadsheetEngine* checkEngine = nullptr;
    // This copy's place among the copies of the program that run at once (WindowSlot): the
    // window is first shown that many steps off the centre.
    int windowSlot = 0;
};

// The text of the "Help" box.
QString helpText();

// The main window: the file list, the buttons of the main workflow and the progress bar. Its
// loading is the program's start; closing it ends the program. It is also where the reduction
// reports its progress (ProgressBar1 and the unseen ProgressBar2) and its busy pointer.
//
// The window's mouse pointer is a number (0 arrow, 11 hourglass, 99 hand): while it is 11 a long
// operation runs, and the handlers that edit the list refuse to act.
class Form1 : public QWidget, public ReduceProgress, public BatchMainWindow {
    Q_OBJECT

  public:
    explicit Form1(Form1Services services, QWidget* parent = nullptr);
    ~Form1() override;

    // The start-up sequence. Each step that fails is reported and the next one runs. Returns
    // false when no office can be started: the troubleshooting box has been shown, and the
    // program ends without showing the window.
    bool Form_Load();

    // Closing the window ends the program.
    void Form_Unload();

    // "Help".
    void PushButton17_Click();
    // "Add Excel File(s)".
    void PushButton1_Click();
    // "Add All Excel File(s) In Folder".
    void PushButton4_Click();
    // "Start Reducing".
    void PushButton2_Click() { batchRun_.PushButton2_Click(); }
    // True while a run is in progress.
    bool reducing() const { return batchRun_.mReducing; }
    // "Clear List".
    void PushButton6_Click();
    // "Load Sample/Example Files".
    void PushButton7_Click();

    // The list's events. Positions are in the list's viewport.
    void ListView1_KeyDown(int key);
    void ListView1_DblClick();
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(const QPoint& listPosition);
    void ListView1_MouseUp();
    // Something is dragged over the list (also when it enters), or dropped on it.
    void ListView1_OLEDragOver(QDragMoveEvent* event);
    void ListView1_OLEDragDrop(QDropEvent* event);

    // The hover rule: the bare window surface, and any of the six push buttons.
    void Form_MouseMove();
    void PushButton_MouseMove();

    // The window's pointer number and its shape.
    int mousePointer() const { return pointer_.value(); }
    void setMousePointer(int pointer) override { pointer_.set(pointer); }
    WindowPointer& pointer() { return pointer_; }

    // The reduction's progress: ProgressBar1 shows the percentage, ProgressBar2 the deletion
    // pass; yield lets window events run.
    void setOverallValue(int percent) override;
    void setSheetMaximum(int maximum) override;
    void setSheetValue(int value) override;
    void yield() override;

    // What the batch run reads and sets on the window (workbooks numbered from 1).
    int queuedFileCount() override;
    QString queuedFile(int number) override;
    void setOverallText(const QString& text) override;
    ReduceProgress& trimProgress() override { return *this; }
    void hideWindow() override { hide(); }

    FileList& fileList() { return fileList_; }
    RowDrag& rowDrag() { return rowDrag_; }
    QTreeWidget* listView1() const { return listView1_; }
    QProgressBar* progressBar1() const { return progressBar1_; }
    QProgressBar* progressBar2() const { return progressBar2_; }
    // The push buttons by their number: 1, 2, 4, 6, 7 or 17; nullptr for any other.
    QPushButton* pushButton(int number) const;

    ShellDialogs& dialogs() const { return services_.dialogs; }
    SpreadsheetEngine& engine() const { return services_.engine; }
    const QString& programFolder() const { return services_.programFolder; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    bool listViewportEvent(QEvent* event);
    QString resourcePath(const char* name) const;
    BatchResults& resultsWindow();

    Form1Services services_;
    SettingsStore settings_;
    WindowPointer pointer_;
    QTreeWidget* listView1_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QProgressBar* progressBar2_ = nullptr;
    QPushButton* pushButton1_ = nullptr;
    QPushButton* pushButton2_ = nullptr;
    QPushButton* pushButton4_ = nullptr;
    QPushButton* pushButton6_ = nullptr;
    QPushButton* pushButton7_ = nullptr;
    QPushButton* pushButton17_ = nullptr;
    FileList fileList_;
    RowDrag rowDrag_;
    // The run's office calls keep the window's events flowing.
    std::unique_ptr<SpreadsheetEngine> runEngine_;
    BatchRun batchRun_;
    bool centred_ = false;
};

// Loads the main window and, unless loading ended the program, queues startFiles (absolute
// paths) as "Add Excel File(s)" would, shows the window and runs the event loop until the
// program ends. Returns the program's exit status: 1 when no office could be started.
int StartProgram(Form1& form, const QStringList& startFiles = {});
