#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "reduce/BatchRun.h"
#include "shell/SettingsStore.h"
#include "widgets/WindowPointer.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class ShellDialogs;

struct Form2Services {
    ShellDialogs& dialogs;
    // The folder the program's resources lie in (the hand cursor).
    QString programFolder;
    std::function<void()> showMainWindow;
    // Ends the program at once.
    std::function<void()> endProgram;
    // This copy's place among the copies of the program that run at once (WindowSlot): the
    // window is first shown that many steps off the centre.
    int windowSlot = 0;
};

// The results window: every workbook of the last run with its size before and after, the
// output folder, and the working copies, which it deletes when the user goes back or closes it.
// Closing it ends the program.
class Form2 : public QWidget, public BatchResults {
    Q_OBJECT

  public:
    explicit Form2(Form2Services services, QWidget* parent = nullptr);
    ~Form2() override;

    void Form_Load();
    void Text1_Change();
    // "Save Results" and "..." (the output folder).
    void PushButton6_Click();
    void PushButton7_Click();
    // "< Back".
    void PushButton8_Click();
    void Form_QueryUnload();
    void Form_Unload();

    // The hover rule: the bare surface, the frame, the text box and the list; the buttons.
    void Form_MouseMove() { pointer_.overSurface(); }
    void PushButton_MouseMove() { pointer_.overButton(); }

    // The working copy of row k, in row order, and the workbook each was made from.
    QStringList mColFiles;
    QStringList workingCopySources;

    // What the batch run does with the window.
    void removeAllRows() override;
    void newWorkingCopyList() override;
    int addRow(const QString& sourcePath) override;
    void setSizeBefore(int row, const QString& sizeText) override;
    void setSizeAfter(int row, const QString& sizeText) override;
    void markLarger(int row, const QString& reason) override;
    void appendWorkingCopy(const QString& sourcePath, const QString& path) override;
    void showWindow() override;

    int mousePointer() const { return pointer_.value(); }
    void setMousePointer(int pointer) { pointer_.set(pointer); }
    QTreeWidget* listView1() const { return listView1_; }
    QLineEdit* text1() const { return text1_; }
    QPushButton* pushButton(int number) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void deleteWorkingCopies(class StepRunner& run, int countStep, int deleteStep);

    Form2Services services_;
    SettingsStore settings_;
    WindowPointer pointer_;
    QTreeWidget* listView1_;
    QGroupBox* frame1_;
    QLineEdit* text1_;
    QPushButton* pushButton6_;
    QPushButton* pushButton7_;
    QPushButton* pushButton8_;
    bool centred_ = false;
};
