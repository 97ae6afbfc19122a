/*
 * Main window. It builds a fixed-size form of one list, six buttons and two progress bars, all
 * placed in twips. Mouse, key and drop events of the list reach handlers named after the controls
 * through eventFilter. Handlers that add, move or drop rows return at once while reducing() holds.
 * Form_Load must run before the form is shown, and StartProgram runs it, adds the start files and
 * then shows the window. The form passes itself to the batch run, and its progress and queue
 * methods serve that run.
 */
#include "mainwindow/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>

#include "filelist/AddFiles.h"
#include "filelist/FileDrop.h"
#include "filelist/SampleFiles.h"
#include "reduce/InstanceControl.h"
#include "reduce/ResponsiveAutomation.h"
#include "reduce/WorkingCopy.h"
#include "shell/ApplicationTitle.h"
#include "shell/DescribedError.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/HomePage.h"
#include "shell/SharedUtilities.h"
#include "shell/ShellDialogs.h"
#include "widgets/Appearance.h"
#include "widgets/ApplicationIcon.h"
#include "widgets/CaptionProgressBar.h"
#include "widgets/CursorFile.h"
#include "widgets/Twips.h"
#include "widgets/WindowLayout.h"

namespace {

// The client area, in twips.
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 5310;

// The list's single column, made while loading.
constexpr const char* kColumnHeader = "Excel File(s)";
// 7000 twips, turned into pixels by TwipsToPixels in Form_Load. This is narrower than the list's
// 7800, so the column starts inside the list.
constexpr int kColumnWidth = 7000;

constexpr const char* kListToolTip =
    "Drag and drop files here. Double-click item to remove it. Move | line to right and out of "
    "window to reveal full names.";

constexpr const char* kProgressText = "Progress Bar";
constexpr const char* kProgress2Text = "Progress Bar 2";

// Resources beside the program.
constexpr const char* kHandCursorFile = "/HAND-M.CUR";
// Appended to programFolder by resourcePath, hence the leading "/".
constexpr const char* kDragIconFile = "/drag.ico";

// Handlers without an error report of their own must not let a failure escape into the event
// loop: the failure is dropped and the list stays as it is.
template <typename Handler>
void ignoringFailures(Handler handler) {
    // Only failures derived from std::exception are swallowed; anything else still propagates.
    try {
        handler();
    } catch (const std::exception&) {
    }
}

}  // namespace

QString helpText() {
    return QStringLiteral(
        "This software tends to be effective with old Excel files (Excel 2003 and older). Please "
        "try this software before purchasing.");
}

// The later initialisers read services_, not the moved-from parameter. rowDrag_ falls back to
// QCursor::pos when no pointer-position function was given.
Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      pointer_(this),
      listView1_(new QTreeWidget(this)),
      fileList_(listView1_),
      rowDrag_(fileList_, resourcePath(kDragIconFile),
               services_.screenPointerPosition
                   ? services_.screenPointerPosition
                   : ScreenPointerPosition([] { return QCursor::pos(); })),
      runEngine_(makeResponsiveEngine(services_.engine)),
      batchRun_(BatchRunServices{*runEngine_, services_.dialogs, *this,
                                 [this]() -> BatchResults& { return resultsWindow(); },
                                 [] { return workingCopyFolder(); }}) {
    // Only the controls are built here; the list's column, the real title and the icon come in
    // Form_Load.
    buildControls();
}

// The results window is fetched only when a run asks for it. A DescribedError is thrown when no
// results function was given.
BatchResults& Form1::resultsWindow() {
    if (!services_.results) {
        throw DescribedError(QStringLiteral("There is no results window."));
    }
    return services_.results();
}

Form1::~Form1() = default;

// For example, programFolder "/opt/app" and "/drag.ico" give "/opt/app/drag.ico".
QString Form1::resourcePath(const char* name) const {
    return services_.programFolder + QLatin1String(name);
}

void Form1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    MakeFixedWindow(this, kClientWidth, kClientHeight);
    setFont(ArialBold(9));
    ApplyPlainBackground(this);
    // Moves over the bare surface drive the hover rule.
    setMouseTracking(true);

    listView1_->setObjectName(QStringLiteral("ListView1"));
    // Arguments are left, top, width and height in twips, as makeButton passes them.
    PlaceInTwips(listView1_, 120, 630, 7800, 2535);
    listView1_->setFont(ArialBold(9));
    listView1_->setToolTip(QLatin1String(kListToolTip));
    // A report view whose column is added while loading.
    listView1_->setColumnCount(0);
    listView1_->setRootIsDecorated(false);
    listView1_->setItemsExpandable(false);
    listView1_->setUniformRowHeights(true);
    listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1_->setAllColumnsShowFocus(true);
    listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView1_->setDragEnabled(false);
    // The column keeps its width; the user widens it past the list's edge and scrolls sideways.
    listView1_->header()->setStretchLastSection(false);
    listView1_->header()->setSectionsMovable(false);
    listView1_->viewport()->setMouseTracking(true);
    // Both get the filter: mouse and drop events arrive at the viewport, key presses at the list
    // itself.
    listView1_->viewport()->installEventFilter(this);
    listView1_->installEventFilter(this);
    // Files and folders dropped from the desktop are added; the list's own row moves are not
    // drags of the view, so the drop events are handled here.
    listView1_->setAcceptDrops(true);
    listView1_->viewport()->setAcceptDrops(true);
    // A press on a row reaches the row drag as an item click.
    connect(listView1_, &QTreeWidget::itemPressed, this, [this] { ListView1_ItemClick(); });

    // Every button tracks the mouse and is filtered, so moves over it set the hand pointer through
    // PushButton_MouseMove.
    auto makeButton = [this](const char* name, const char* caption, int left, int top, int width) {
        auto* button = new QPushButton(QLatin1String(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setFont(ArialBold(11.25));
        PlaceInTwips(button, left, top, width, 405);
        button->setMouseTracking(true);
        button->installEventFilter(this);
        return button;
    };
    auto makeProgressBar = [this](const char* name, const char* text, int left, int top,
                                  int width) {
        auto* bar = new CaptionProgressBar(this);
        bar->setObjectName(QLatin1String(name));
        // 0 to 100 suits progressBar1, which takes percentages in setOverallValue. setSheetMaximum
        // later resets progressBar2's maximum.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat(QLatin1String(text));
        bar->setTextVisible(true);
        bar->setAlignment(Qt::AlignCenter);
        PlaceInTwips(bar, left, top, width, 405);
        return bar;
    };

    pushButton17_ = makeButton("PushButton17", "Help", 120, 120, 7800);
    progressBar1_ = makeProgressBar("ProgressBar1", kProgressText, 120, 4790, 7800);
    // Below the client area: never seen, still moved by the trim.
    progressBar2_ = makeProgressBar("ProgressBar2", kProgress2Text, 120, 6120, 3375);
    pushButton1_ = makeButton("PushButton1", "Add Excel File(s)", 120, 3250, 3840);
    pushButton4_ = makeButton("PushButton4", "Add All Excel File(s) In Folder", 4080, 3250, 3840);
    pushButton6_ = makeButton("PushButton6", "Clear List", 120, 3760, 3840);
    pushButton7_ = makeButton("PushButton7", "Load Sample/Example Files", 4080, 3760, 3840);
    pushButton2_ = makeButton("PushButton2", "Start Reducing", 120, 4270, 7800);

    // The array gives the tab order: the list first, Start Reducing last.
    QWidget* tabOrder[] = {listView1_,   pushButton17_, progressBar1_, progressBar2_, pushButton1_,
                           pushButton4_, pushButton6_,  pushButton7_,  pushButton2_};
    // Starts at 1, so each control is chained after the one before it.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    connect(pushButton17_, &QPushButton::clicked, this, [this] { PushButton17_Click(); });
    connect(pushButton1_, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(pushButton4_, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(pushButton2_, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(pushButton6_, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(pushButton7_, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
}

// Maps a button's number to its widget; any other number gives nullptr.
QPushButton* Form1::pushButton(int number) const {
    switch (number) {
        case 1:
            return pushButton1_;
        case 2:
            return pushButton2_;
        case 4:
            return pushButton4_;
        case 6:
            return pushButton6_;
        case 7:
            return pushButton7_;
        case 17:
            return pushButton17_;
        default:
            return nullptr;
    }
}

// Each part runs as a StepRunner step, so a failing step is reported and the next one still runs.
// Returns whether the office check passed.
bool Form1::Form_Load() {
    StepRunner run(services_.dialogs, errortag::kForm1FormLoad);
    run.step(100, [&] { ApplySkin(this, services_.programFolder); });
    run.step(104, [&] { setWindowTitle(QLatin1String(kProductTitle)); });
    run.step(104, [&] { setWindowIcon(ApplicationIcon()); });
    run.step(104, [&] { SetApplicationTitle(); });

    const QString handCursor = resourcePath(kHandCursorFile);
    // The hand cursor is loaded only when its file exists beside the program; otherwise the
    // default pointer stays.
    if (run.test(106, [&] { return FileExists(handCursor); })) {
        run.step(108, [&] { pointer_.setCustomCursor(LoadCursorFile(handCursor)); });
    }

    run.step(110, [&] {
        OpenHomePageOccasionally(services_.dialogs, services_.random,
                                 homePageUrl(services_.programFolder));
    });
    // The sample list is recorded only while Snapshot is empty. It stays empty when no samples
    // were found, so a later start tries again.
    if (run.test(110, [&] { return settings_.read(Setting::Snapshot).isEmpty(); })) {
        run.step(110, [&] { RecordSampleFiles(services_.programFolder, settings_); });
    }

    run.step(128, [&] {
        listView1_->setColumnCount(1);
        listView1_->setHeaderLabels({QLatin1String(kColumnHeader)});
    });
    run.step(130, [&] { listView1_->setColumnWidth(0, TwipsToPixels(kColumnWidth)); });

    bool officeAvailable = true;
    // officeAvailable starts true, so a check step that fails without returning leaves the program
    // starting.
    run.step(132, [&] {
        // checkEngine, when given, does the check; otherwise the reducing engine does.
        officeAvailable = CheckExcelInstalled(
            services_.checkEngine ? *services_.checkEngine : services_.engine, services_.dialogs);
    });
    // False makes StartProgram return 1 without showing the window.
    return officeAvailable;
}

// Without an endProgram function this does nothing. With the one main passes, the process ends
// here and the call does not return.
void Form1::Form_Unload() {
    if (services_.endProgram) {
        services_.endProgram();
    }
}

void Form1::PushButton17_Click() {
    StepRunner run(services_.dialogs, errortag::kForm1Help);
    run.step(100, [&] {
        services_.dialogs.messageBox(helpText(), MessageButtons::Ok, MessageIcon::None);
    });
}

// While a run reads the list, nothing may add, move or drop rows: each working copy is saved
// under the name of the row it was made from.
void Form1::PushButton1_Click() {
    if (reducing()) return;
    AddExcelFiles(fileList_, services_.dialogs, this);
}

void Form1::PushButton4_Click() {
    if (reducing()) return;
    AddAllFilesInFolder(fileList_, services_.dialogs, settings_, pointer_, this);
}

// There is no reducing() check here; only the StepRunner stands around the clearing.
void Form1::PushButton6_Click() {
    StepRunner run(services_.dialogs, errortag::kForm1ClearList);
    run.step(100, [&] { ClearList(fileList_, mousePointer()); });
}

void Form1::PushButton7_Click() {
    if (reducing()) return;
    StepRunner run(services_.dialogs, errortag::kForm1LoadSamples);
    run.step(100, [&] {
        LoadSampleFiles(fileList_, services_.programFolder, settings_, services_.dialogs);
    });
}

// Only Delete removes the selected row; the filter still passes every key on to the list.
void Form1::ListView1_KeyDown(int key) {
    if (key == Qt::Key_Delete) {
        RemoveSelectedRow(fileList_, mousePointer());
    }
}

// Removes the selected row, which may be one kept by an earlier press beside the rows.
void Form1::ListView1_DblClick() { RemoveSelectedRow(fileList_, mousePointer()); }

void Form1::ListView1_MouseDown() {
    // No drag can start during a run.
    if (reducing()) return;
    rowDrag_.mouseDown();
}

void Form1::ListView1_ItemClick() {
    if (reducing()) return;
    rowDrag_.itemClick();
}

void Form1::ListView1_MouseMove(const QPoint& listPosition) {
    // Leaving a button for the list undoes the hand pointer.
    pointer_.overSurface();
    if (reducing()) return;
    rowDrag_.mouseMove(listPosition);
}

// This is not gated by reducing(), so a drag armed before a run began still gets its release.
void Form1::ListView1_MouseUp() { rowDrag_.mouseUp(); }

void Form1::ListView1_OLEDragOver(QDragMoveEvent* event) {
    if (reducing()) {
        event->ignore();
        return;
    }
    AcceptFileDrag(event);
}

void Form1::ListView1_OLEDragDrop(QDropEvent* event) {
    if (reducing()) {
        event->ignore();
        return;
    }
    // Paths are added only when the drag carries something AcceptFileDrag accepts.
    if (AcceptFileDrag(event)) {
        // No busy mark: the list stays editable while dropped folders are scanned.
        AddDroppedPaths(fileList_, services_.dialogs, DraggedLocalPaths(event->mimeData()));
    }
}

void Form1::Form_MouseMove() { pointer_.overSurface(); }

void Form1::PushButton_MouseMove() { pointer_.overButton(); }

void Form1::setOverallValue(int percent) { progressBar1_->setValue(percent); }

void Form1::setSheetMaximum(int maximum) { progressBar2_->setMaximum(maximum); }

void Form1::setSheetValue(int value) { progressBar2_->setValue(value); }

void Form1::yield() { QCoreApplication::processEvents(); }

int Form1::queuedFileCount() { return fileList_.count(); }

// Numbers start at 1 and rows at 0: number 1 reads row 0.
QString Form1::queuedFile(int number) { return fileList_.text(number - 1); }

void Form1::setOverallText(const QString& text) { progressBar1_->setFormat(text); }

void Form1::closeEvent(QCloseEvent* event) {
    // The close is accepted first; Form_Unload then ends the program when it has an endProgram
    // function.
    event->accept();
    Form_Unload();
}

void Form1::mouseMoveEvent(QMouseEvent* event) {
    // Moves that a child passed on are not over the bare surface.
    if (!childAt(event->position().toPoint())) {
        Form_MouseMove();
    }
    QWidget::mouseMoveEvent(event);
}

void Form1::showEvent(QShowEvent* event) {
    // The window is centred on the first show only; later shows keep wherever it was.
    if (!centred_) {
        centred_ = true;
        PlaceCascadedCentre(this, services_.windowSlot);
    }
    QWidget::showEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Every viewport event goes to listViewportEvent, whose result decides whether the list sees
    // it.
    if (watched == listView1_->viewport()) {
        return listViewportEvent(event);
    }
    // Key presses reach ListView1_KeyDown. Returning false lets the list handle the key as well.
    if (watched == listView1_ && event->type() == QEvent::KeyPress) {
        ignoringFailures([&] { ListView1_KeyDown(static_cast<QKeyEvent*>(event)->key()); });
        return false;
    }
    // Moves over a button set the hand pointer; the event still goes on to the button.
    if (event->type() == QEvent::MouseMove && qobject_cast<QPushButton*>(watched)) {
        PushButton_MouseMove();
    }
    return QWidget::eventFilter(watched, event);
}

bool Form1::listViewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            ListView1_MouseDown();
            // On a row the list then selects it and reports the item click. A press beside the
            // rows keeps the selection, which a double-click there removes.
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Beside the rows the press is eaten, so the list keeps its selection. On a row the
            // list handles it and selects the row.
            return fileList_.rowAt(position) < 0;
        }
        case QEvent::MouseButtonDblClick:
            ignoringFailures([&] { ListView1_DblClick(); });
            // The list's own double-click handling would select whichever row moved up.
            return true;
        case QEvent::MouseMove: {
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            ignoringFailures([&] { ListView1_MouseMove(position); });
            // While armed the drag alone changes the list: no drag-selection of the list's own.
            return rowDrag_.armed();
        }
        case QEvent::MouseButtonRelease:
            // The release always reaches the list too.
            ListView1_MouseUp();
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            ignoringFailures([&] { ListView1_OLEDragOver(static_cast<QDragMoveEvent*>(event)); });
            // Enter and move both go through ListView1_OLEDragOver and are eaten, so the list
            // applies no drop handling of its own.
            return true;
        case QEvent::Drop:
            ignoringFailures([&] { ListView1_OLEDragDrop(static_cast<QDropEvent*>(event)); });
            // The drop is eaten whether or not paths were added.
            return true;
        default:
            // Every other viewport event goes to the list unchanged.
            return false;
    }
}

int StartProgram(Form1& form, const QStringList& startFiles) {
    // A failed office check ends the program with exit code 1 before any window appears.
    if (!form.Form_Load()) {
        return 1;
    }
    if (!startFiles.isEmpty()) {
        // Start files are checked through the dialogs first and added before the window appears.
        AddChosenFiles(form.fileList(), form.dialogs(),
                       checkChosenFiles(form.dialogs(), startFiles));
    }
    form.show();
    // The result is the event loop's exit code.
    return QApplication::exec();
}
