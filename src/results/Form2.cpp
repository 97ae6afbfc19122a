/*
 * Builds the results window and acts as the batch run's BatchResults target: the run clears the
 * list, adds a row for each workbook, fills the size columns, flags copies that grew and records
 * each working copy beside its source in two parallel lists. Form_Load makes the three columns
 * those rows fill. The handlers run their work as numbered StepRunner steps, each runner under an
 * error tag of its own. Leaving through Back or closing the window deletes every working copy in
 * mColFiles; closing then ends the program. Mouse moves from the buttons and from the surfaces
 * reach the WindowPointer hover rules through the event filter.
 */
#include "results/Form2.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "folders/FolderPicker.h"
#include "results/SaveResults.h"
#include "shell/ApplicationTitle.h"
#include "shell/DescribedError.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/SharedUtilities.h"
#include "widgets/Appearance.h"
#include "widgets/ApplicationIcon.h"
#include "widgets/CursorFile.h"
#include "widgets/Twips.h"
#include "widgets/WindowLayout.h"

namespace {

// The window's client area in twips; each control below is placed in twips as well.
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 4755;
constexpr const char* kHandCursorFile = "/HAND-M.CUR";

// Rows are numbered from 1 as addRow returns them, so row 1 is item 0; row 0 or a row past the
// last throws DescribedError.
QTreeWidgetItem* rowItem(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row - 1);
    if (!item) {
        throw DescribedError(QStringLiteral("The results list has no row %1.").arg(row));
    }
    return item;
}

}  // namespace

Form2::Form2(Form2Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      pointer_(this),
      listView1_(new QTreeWidget(this)),
      frame1_(new QGroupBox(QStringLiteral("Save File(s) To This Folder"), this)),
      text1_(new QLineEdit(frame1_)),
      pushButton6_(new QPushButton(QStringLiteral("Save Results"), this)),
      pushButton7_(new QPushButton(QStringLiteral("..."), frame1_)),
      pushButton8_(new QPushButton(QStringLiteral("< Back"), this)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    MakeFixedWindow(this, kClientWidth, kClientHeight);
    setFont(ArialBold(9));
    ApplyPlainBackground(this);
    setMouseTracking(true);

    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setFont(ArialBold(9));
    listView1_->setColumnCount(0);  // the columns are made while loading
    listView1_->setRootIsDecorated(false);
    listView1_->setItemsExpandable(false);
    listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView1_->header()->setStretchLastSection(false);
    PlaceInTwips(listView1_, 120, 120, 7800, 3135);
    // The window font, set on each control: the program's style sheet keeps children from
    // inheriting it.
    frame1_->setFont(ArialBold(9));
    text1_->setFont(ArialBold(9));
    frame1_->setObjectName(QStringLiteral("Frame1"));
    PlaceInTwips(frame1_, 120, 3300, 7800, 810);
    text1_->setObjectName(QStringLiteral("Text1"));
    PlaceInTwips(text1_, 240, 300, 6660, 345);
    // Each button tracks the mouse and is filtered, so a move over it reaches eventFilter as a
    // button move.
    for (auto [button, name] :
         {std::pair{pushButton6_, "PushButton6"}, std::pair{pushButton7_, "PushButton7"},
          std::pair{pushButton8_, "PushButton8"}}) {
        button->setObjectName(QLatin1String(name));
        button->setFont(ArialBold(11.25));
        button->setMouseTracking(true);
        button->installEventFilter(this);
    }
    PlaceInTwips(pushButton7_, 6960, 300, 600, 345);
    PlaceInTwips(pushButton8_, 120, 4230, 3720, 405);
    PlaceInTwips(pushButton6_, 3960, 4230, 3960, 405);
    setTabOrder(listView1_, text1_);
    setTabOrder(text1_, pushButton7_);
    setTabOrder(pushButton7_, pushButton8_);
    setTabOrder(pushButton8_, pushButton6_);
    // The list's viewport is filtered, not the list itself, because the viewport is the widget
    // that receives the list's mouse moves.
    for (QWidget* surface :
         {static_cast<QWidget*>(frame1_), static_cast<QWidget*>(text1_), listView1_->viewport()}) {
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
    }

    // Every change to the box, typed or set in code, stores the folder as the setting.
    connect(text1_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(pushButton6_, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(pushButton7_, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    connect(pushButton8_, &QPushButton::clicked, this, [this] { PushButton8_Click(); });
}

Form2::~Form2() = default;

// Only buttons 6, 7 and 8 exist; any other number gives null.
QPushButton* Form2::pushButton(int number) const {
    switch (number) {
        case 6:
            return pushButton6_;
        case 7:
            return pushButton7_;
        case 8:
            return pushButton8_;
        default:
            return nullptr;
    }
}

void Form2::Form_Load() {
    StepRunner run(services_.dialogs, errortag::kForm2FormLoad);
    run.step(100, [&] { ApplyButtonFaceColor(this); });
    run.step(104, [&] {
        setWindowTitle(QLatin1String(kProductTitle));
        setWindowIcon(ApplicationIcon());
    });
    // The custom hand cursor is used only when its file lies in the program folder; otherwise the
    // pointer stays as it was.
    const QString handCursor = services_.programFolder + QLatin1String(kHandCursorFile);
    if (run.test(106, [&] { return FileExists(handCursor); })) {
        run.step(108, [&] { pointer_.setCustomCursor(LoadCursorFile(handCursor)); });
    }
    // Setting the text stores it again, so after the first load the setting always exists.
    run.step(110, [&] { text1_->setText(settings_.read(Setting::OutputFolder)); });
    run.step(112, [&] {
        listView1_->setColumnCount(3);
        listView1_->setHeaderLabels({QStringLiteral("Preview"), QStringLiteral("Size Before"),
                                     QStringLiteral("Size After")});
    });
    run.step(118, [&] {
        // The three widths, 5000 + 1300 + 1300 = 7600 twips, fit within the list's 7800.
        listView1_->setColumnWidth(0, TwipsToPixels(5000));
        listView1_->setColumnWidth(1, TwipsToPixels(1300));
        listView1_->setColumnWidth(2, TwipsToPixels(1300));
    });
}

void Form2::Text1_Change() {
    try {
        settings_.write(Setting::OutputFolder, text1_->text());
    } catch (const std::exception&) {
        // Typing must go on; the folder is read from the box itself when saving.
    }
}

// The folder is passed as a function so that it is read from the box at each point SaveResults
// needs it.
void Form2::PushButton6_Click() {
    // Each working copy is saved under the name of the workbook it was made from, whatever the
    // main list holds by now.
    SaveResults(
        services_.dialogs, [this] { return text1_->text(); }, workingCopySources, mColFiles,
        [] { QCoreApplication::processEvents(); });
}

void Form2::PushButton7_Click() {
    StepRunner run(services_.dialogs, errortag::kForm2ChooseOutputFolder);
    QString chosen;
    run.step(100, [&] {
        chosen = BrowseForFolder(services_.dialogs, this, QStringLiteral("Please select folder:"),
                                 settings_.read(Setting::LastFolderDot));
    });
    if (chosen.isEmpty()) {  // 102: cancelled
        return;
    }
    run.step(104, [&] { settings_.write(Setting::LastFolderDot, chosen); });
    // A chosen folder is shown with one trailing "/": "/data/out" becomes "/data/out/", while
    // "/data/out/" is kept as it is.
    if (!chosen.endsWith(u'/')) {
        run.step(106, [&] { text1_->setText(chosen + u'/'); });
    } else {
        run.step(108, [&] { text1_->setText(chosen); });
    }
}

// The count is taken once in its own step; each deletion then checks the index against the list as
// it is now, so a list that shrank is not read past its end.
void Form2::deleteWorkingCopies(StepRunner& run, int countStep, int deleteStep) {
    qsizetype n = 0;
    run.step(countStep, [&] { n = mColFiles.size(); });
    for (qsizetype k = 0; k < n; ++k) {
        // The deletion lets events run, which may replace the list: read it afresh each time.
        run.step(deleteStep, [&] {
            if (k < mColFiles.size()) DeleteWorkingFile(mColFiles.at(k));
        });
    }
}

// The copies are deleted and events are let run before the main window shows again and this one
// hides.
void Form2::PushButton8_Click() {
    StepRunner run(services_.dialogs, errortag::kForm2Back);
    deleteWorkingCopies(run, 100, 104);
    run.step(108, [] { QCoreApplication::processEvents(); });
    run.step(110, [] { QCoreApplication::processEvents(); });
    run.step(112, [&] {
        if (services_.showMainWindow) services_.showMainWindow();
    });
    run.step(114, [&] { hide(); });
}

void Form2::Form_QueryUnload() {
    StepRunner run(services_.dialogs, errortag::kForm2QueryUnload);
    deleteWorkingCopies(run, 100, 102);
    run.step(106, [] { QCoreApplication::processEvents(); });
    run.step(108, [] { QCoreApplication::processEvents(); });
}

void Form2::Form_Unload() {
    if (services_.endProgram) services_.endProgram();
}

// Form_QueryUnload runs first so the working copies are gone before endProgram is called.
void Form2::closeEvent(QCloseEvent* event) {
    Form_QueryUnload();
    event->accept();  // never cancelled
    Form_Unload();
}

void Form2::showEvent(QShowEvent* event) {
    // Centred only on the first show; later shows keep wherever the window was left.
    if (!centred_) {
        centred_ = true;
        PlaceCascadedCentre(this, services_.windowSlot);
    }
    QWidget::showEvent(event);
}

void Form2::mouseMoveEvent(QMouseEvent* event) {
    // Moves that a child passed on are not over the bare surface.
    if (!childAt(event->position().toPoint())) {
        Form_MouseMove();
    }
    QWidget::mouseMoveEvent(event);
}

// The base result is returned, so every filtered event still reaches the watched widget.
bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (watched == pushButton6_ || watched == pushButton7_ || watched == pushButton8_) {
            PushButton_MouseMove();
        } else {
            Form_MouseMove();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form2::removeAllRows() { listView1_->clear(); }

// Both lists start again together, so an index in one still names the same working copy in the
// other.
void Form2::newWorkingCopyList() {
    mColFiles = QStringList();
    workingCopySources = QStringList();
}

// The new row's number is the item count after adding it: the first row added gives 1, matching
// rowItem's numbering.
int Form2::addRow(const QString& sourcePath) {
    new QTreeWidgetItem(listView1_, QStringList{sourcePath});  // the list owns it
    return listView1_->topLevelItemCount();
}

void Form2::setSizeBefore(int row, const QString& sizeText) {
    rowItem(listView1_, row)->setText(1, sizeText);
}

void Form2::setSizeAfter(int row, const QString& sizeText) {
    rowItem(listView1_, row)->setText(2, sizeText);
}

// The warning icon goes on the "Size After" column, while the tooltip is set on every column so it
// shows wherever the row is hovered.
void Form2::markLarger(int row, const QString& reason) {
    QTreeWidgetItem* item = rowItem(listView1_, row);
    item->setIcon(2, style()->standardIcon(QStyle::SP_MessageBoxWarning));
    const QString tip = reason.isEmpty()
                            ? QStringLiteral("The copy is larger than its source.")
                            : QStringLiteral("The copy is larger than its source: %1.").arg(reason);
    for (int column = 0; column < listView1_->columnCount(); ++column) {
        item->setToolTip(column, tip);
    }
}

// Appending to both lists at once keeps working copy k paired with source k, which saving relies
// on.
void Form2::appendWorkingCopy(const QString& sourcePath, const QString& path) {
    mColFiles.append(path);
    workingCopySources.append(sourcePath);
}

void Form2::showWindow() { show(); }
