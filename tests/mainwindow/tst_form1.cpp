/*
 * Drives the main window, Form1, through its slots, widgets and events, using scripted services:
 * fake dialogs that record boxes, answers and opened addresses, a fake engine that logs its calls,
 * a fixed random source and a counter standing in for ending the program. Harness gives each test
 * a private program folder and builds the form bare, after Form_Load, or exposed on screen, which
 * checks on row geometry need. The fixture points the configuration folder at a temporary one
 * once, and deletes the settings file before every test, so stored records start absent. Tests
 * cover fixed pixel layout, the loading steps and how they report failures, StartProgram, pointer
 * rules keyed on the mouse-pointer value, and list editing by key, double click and drag.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "filelist/SampleFiles.h"
#include "folders/WithoutAccessOverride.h"
#include "mainwindow/Form1.h"
#include "reduce/FakeAutomation.h"
#include "reduce/InstanceControl.h"
#include "shell/ApplicationTitle.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/HomePage.h"
#include "shell/ProductSettings.h"
#include "shell/SettingsStore.h"
#include "support/FakeShellDialogs.h"
#include "support/TestCursorFiles.h"
#include "widgets/Appearance.h"

namespace {

// Returns the same scripted draw every time and counts the calls, so a test chooses the value
// loading sees and can check that it was drawn exactly once.
class FixedNumbers : public RandomNumbers {
  public:
    int next = 50;
    int draws = 0;
    int oneToHundred() override {
        ++draws;
        return next;
    }
};

// A main window with scripted services and a program folder of its own.
struct Harness {
    // Each harness has its own program folder, so files such as Samples, guide.html, x/o.cjs or
    // the cursor exist only where a test writes them.
    QTemporaryDir programDir;
    FakeShellDialogs dialogs;
    FakeEngine engine;
    FixedNumbers random;
    // Returned by the pointer-position service below, so runs do not depend on where the real
    // pointer is.
    QPoint screenPointer{0, 330};
    // Counts calls of the end-program service, which tests check instead of letting the process
    // end.
    int endCalls = 0;
    std::unique_ptr<Form1> form;

    // Built fresh on each call, so a test can copy it and change single members such as
    // endProgram, checkEngine or windowSlot before building its own form. The lambdas capture
    // this, so the services must not outlive the harness.
    Form1Services services() {
        return {dialogs,
                engine,
                programDir.path(),
                random,
                [this] { return screenPointer; },
                [this] { ++endCalls; }};
    }
    Form1& make() {
        // Replacing form destroys any earlier window. Calling loaded() twice therefore acts as a
        // second start reading the same settings.
        form = std::make_unique<Form1>(services());
        return *form;
    }
    Form1& loaded() {
        make();
        form->Form_Load();
        return *form;
    }
    // Loaded and on the (offscreen) screen, so that the list has laid out its rows.
    Form1& shown() {
        loaded();
        form->show();
        // Only a warning: this helper returns a reference, and QVERIFY needs a function returning
        // void.
        if (!QTest::qWaitForWindowExposed(form.get())) {
            qWarning("The main window was not exposed.");
        }
        return *form;
    }
    QString path(const QString& name) const { return programDir.filePath(name); }
};

// Sends the event synchronously, with local and global positions. buttons is the state held during
// the event and button is the one that changed, so a move while dragging passes LeftButton and
// NoButton.
void sendMouse(QWidget* target, QEvent::Type type, const QPoint& pos,
               Qt::MouseButtons buttons = Qt::NoButton, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Centre of the row's visual rectangle in viewport coordinates. It is only meaningful once the
// list has laid out its rows, hence shown().
QPoint rowCentre(QTreeWidget* list, int row) {
    return list->visualItemRect(list->topLevelItem(row)).center();
}

void fillList(Form1& form, const QStringList& rows) {
    for (const QString& row : rows) {
        form.fileList().append(row);
    }
}

void writeFile(const QString& path) {
    QFile file(path);
    // A failure here returns only from this helper: it is recorded, but the calling test keeps
    // running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

class TestForm1 : public QObject {
    Q_OBJECT

  private:
    // The user's configuration lives in a temporary folder, so no test touches real settings.
    QTemporaryDir configRoot_;
    // init deletes this file before each test, so every test starts without stored settings.
    QString iniPath() const { return configRoot_.filePath(QStringLiteral("Tallowick.ini")); }

  private slots:
    void initTestCase() {
        QVERIFY(configRoot_.isValid());
        // Set once, before any settings object exists, so every read and write in these tests
        // lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configRoot_.path()));
    }
    void init() { QFile::remove(iniPath()); }
    // Loading may install a skin as the application-wide style sheet; clearing it keeps the skin's
    // fonts and colours out of the next test.
    void cleanup() { qApp->setStyleSheet(QString()); }

    void controlsAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");  // pixels: twips / 15
        QTest::addColumn<QString>("caption");
        // The list has no caption, and only buttons and progress bars get their caption checked.
        QTest::newRow("ListView1") << "ListView1" << QRect(8, 42, 520, 169) << "";
        QTest::newRow("PushButton17") << "PushButton17" << QRect(8, 8, 520, 27) << "Help";
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(8, 319, 520, 27) << "Progress Bar";
        QTest::newRow("ProgressBar2")
            << "ProgressBar2" << QRect(8, 408, 225, 27) << "Progress Bar 2";
        QTest::newRow("PushButton1")
            << "PushButton1" << QRect(8, 217, 256, 27) << "Add Excel File(s)";
        QTest::newRow("PushButton4")
            << "PushButton4" << QRect(272, 217, 256, 27) << "Add All Excel File(s) In Folder";
        QTest::newRow("PushButton6") << "PushButton6" << QRect(8, 251, 256, 27) << "Clear List";
        QTest::newRow("PushButton7")
            << "PushButton7" << QRect(272, 251, 256, 27) << "Load Sample/Example Files";
        QTest::newRow("PushButton2") << "PushButton2" << QRect(8, 285, 520, 27) << "Start Reducing";
    }
    void controlsAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        Harness h;
        Form1& form = h.make();
        auto* control = form.findChild<QWidget*>(name);
        QVERIFY(control);
        // Geometry is checked on the form before loading, so these are the positions the form is
        // built with.
        QCOMPARE(control->geometry(), geometry);
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
            QCOMPARE(button->font().family(), QStringLiteral("Arial"));
            // 11.25 points must be kept exactly, not rounded to a whole size.
            QCOMPARE(button->font().pointSizeF(), 11.25);
            QCOMPARE(button->font().weight(), QFont::Bold);
        } else if (auto* bar = qobject_cast<QProgressBar*>(control)) {
            QCOMPARE(bar->text(), caption);
            QVERIFY(bar->isTextVisible());
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 100);
        }
    }

    void windowFrameFontsAndOrder() {
        Harness h;
        Form1& form = h.make();
        QCOMPARE(form.size(), QSize(536, 354));
        // Equal minimum and maximum sizes make the window fixed in size, and it has no maximize
        // button either.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The title stays "Form1" only until Form_Load sets the program's own title.
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form.palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(form.font().family(), QStringLiteral("Arial"));
        QCOMPARE(form.font().pointSizeF(), 9.0);
        QCOMPARE(form.font().weight(), QFont::Bold);

        QTreeWidget* list = form.listView1();
        QCOMPARE(list->font().pointSizeF(), 9.0);
        QCOMPARE(list->font().weight(), QFont::Bold);
        QCOMPARE(list->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                                "line to right and out of window to reveal full names."));
        QVERIFY(!list->isHeaderHidden());
        // The column comes with loading.
        QCOMPARE(list->columnCount(), 0);

        // The unseen progress bar lies wholly below the client area.
        QVERIFY(form.progressBar2()->geometry().top() >= form.height());

        const QStringList order = {"ListView1",    "PushButton17", "ProgressBar1",
                                   "ProgressBar2", "PushButton1",  "PushButton4",
                                   "PushButton6",  "PushButton7",  "PushButton2"};
        // The focus chain also holds the controls' inner parts; the controls come in order.
        QStringList chain;
        // The walk starts and stops at the list, so it ends after one full lap of the cyclic
        // chain, and filtering by name leaves the nine controls in tab order.
        QWidget* at = list;
        do {
            if (order.contains(at->objectName())) {
                chain.append(at->objectName());
            }
            at = at->nextInFocusChain();
        } while (at != list);
        QCOMPARE(chain, order);
    }

    void loadSetsTitleIconColumnAndChecksOfficeLast() {
        Harness h;
        Form1& form = h.make();
        // Form_Load returns true when loading goes through, yet the form stays hidden: showing it
        // is left to StartProgram.
        QVERIFY(form.Form_Load());
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillmarsh"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(applicationTitle(), QStringLiteral("Quillmarsh"));
        QTreeWidget* list = form.listView1();
        QCOMPARE(list->columnCount(), 1);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Excel File(s)"));
        // 7000 / 15 = 466.67, which rounds to 467 pixels.
        QCOMPARE(list->columnWidth(0), 467);  // 7000 twips
        // Exactly one engine call: loading creates an office once to check that one can be
        // started.
        QCOMPARE(h.engine.calls, QStringList{QStringLiteral("create")});
        QVERIFY(h.dialogs.boxes.isEmpty());
        QVERIFY(!form.isVisible());
    }

    void firstStartRecordsSamplesAndSecondStartSkips() {
        Harness h;
        QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("Samples")));
        writeFile(h.path(QStringLiteral("Samples/b.xlsx")));
        writeFile(h.path(QStringLiteral("Samples/A.xls")));
        h.loaded();
        // The record joins full paths with '|' in name order, not in the order the files were
        // written.
        const QString recorded = h.path(QStringLiteral("Samples/A.xls")) + u'|' +
                                 h.path(QStringLiteral("Samples/b.xlsx"));
        SettingsStore settings;
        const QString stored = settings.read(Setting::Snapshot);
        // Comparing lengths first gives a clearer failure, since the scrambled record keeps the
        // plain record's length.
        QCOMPARE(stored.size(), recorded.size());
        QCOMPARE(UnscrambleText(stored, QStringLiteral("brindled")), recorded);

        // A later start keeps the first record, even though the samples changed.
        writeFile(h.path(QStringLiteral("Samples/c.ods")));
        h.loaded();
        // The record is written only once: a later start leaves the stored value exactly as it
        // was.
        QCOMPARE(settings.read(Setting::Snapshot), stored);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void startWithoutSamplesStoresEmptyRecordAndTriesAgain() {
        Harness h;
        h.loaded();
        SettingsStore settings;
        QVERIFY(settings.contains(Setting::Snapshot));
        QCOMPARE(settings.read(Setting::Snapshot), QString());

        // The empty record from the first start does not block recording: once samples exist, the
        // next start records them.
        QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("Samples")));
        writeFile(h.path(QStringLiteral("Samples/a.xls")));
        h.loaded();
        QCOMPARE(UnscrambleText(settings.read(Setting::Snapshot), QStringLiteral("brindled")),
                 h.path(QStringLiteral("Samples/a.xls")));
    }

    void homePageOpensOnlyOnSeven_data() {
        QTest::addColumn<int>("draw");
        QTest::addColumn<bool>("guidePresent");
        QTest::addColumn<bool>("opened");
        QTest::newRow("1") << 1 << true << false;
        QTest::newRow("6") << 6 << true << false;
        // Only a draw of exactly 7 opens the home page; the neighbours 6 and 8 and the ends 1 and
        // 100 do not.
        QTest::newRow("7") << 7 << true << true;
        QTest::newRow("8") << 8 << true << false;
        QTest::newRow("100") << 100 << true << false;
        // Without a configured address the home page is the guide; a missing guide is not
        // opened, and nothing is reported.
        QTest::newRow("7, no guide") << 7 << false << (*kHomePageSetting != 0);
    }
    void homePageOpensOnlyOnSeven() {
        QFETCH(int, draw);
        QFETCH(bool, guidePresent);
        QFETCH(bool, opened);
        Harness h;
        if (guidePresent) {
            writeFile(h.path(QStringLiteral("guide.html")));
        }
        h.random.next = draw;
        // Loading never shows the window, whether or not the page opens, and it draws exactly
        // once.
        QVERIFY(h.loaded().isVisible() == false);
        QCOMPARE(h.random.draws, 1);
        // The build may name a web address instead of the guide.
        const QUrl homePage = *kHomePageSetting != 0
                                  ? QUrl(QString::fromUtf8(kHomePageSetting))
                                  : QUrl::fromLocalFile(h.path(QStringLiteral("guide.html")));
        const QList<QUrl> expected = opened ? QList<QUrl>{homePage} : QList<QUrl>{};
        QCOMPARE(h.dialogs.openedUrls, expected);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void missingOfficeEndsLoadingWithTheTroubleshootingBox() {
        Harness h;
        // createFails makes the engine's create step fail, as if no office could be started.
        h.engine.createFails = true;
        Form1& form = h.make();
        QVERIFY(!form.Form_Load());
        QCOMPARE(h.dialogs.boxes.size(), 1);
        const FakeShellDialogs::Box& box = h.dialogs.boxes.first();
        // The box gets the fixed troubleshooting text, OK only, no icon and an empty title, and
        // Form_Load stops there.
        QCOMPARE(box.text, excelNotInstalledText());
        QVERIFY(box.text.startsWith(
            QStringLiteral("Error 842001. A normal instance of Excel could not be created.")));
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.icon, MessageIcon::None);
        QVERIFY(box.title.isEmpty());  // the application title
        QVERIFY(!form.isVisible());
    }

    // The run's engine may start an office only for some workbooks; the start-up check still
    // starts one of the engine made for it.
    void startUpCheckUsesItsOwnEngine() {
        Harness h;
        FakeEngine office;
        office.createFails = true;
        Form1Services services = h.services();
        // checkEngine replaces the engine that the loading check uses, and the run's engine must
        // see no call at all.
        services.checkEngine = &office;
        h.form = std::make_unique<Form1>(services);
        QVERIFY(!h.form->Form_Load());
        QCOMPARE(h.dialogs.boxTexts(), QStringList{excelNotInstalledText()});
        QCOMPARE(office.calls, QStringList{"create"});
        QVERIFY(h.engine.calls.isEmpty());
    }

    void startProgramEndsWithoutWindowWhenOfficeIsMissing() {
        Harness h;
        h.engine.createFails = true;
        // StartProgram returns 1 when loading fails, and leaves no top-level window visible.
        QCOMPARE(StartProgram(h.make()), 1);
        QCOMPARE(h.dialogs.boxTexts(), QStringList{excelNotInstalledText()});
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY(!window->isVisible());
        }
    }

    void startProgramShowsCentredWindowAndClosingEndsIt() {
        Harness h;
        Form1Services services = h.services();
        // The real service would end the process; this one counts and leaves the event loop, so
        // that StartProgram returns 0.
        services.endProgram = [&h] {
            ++h.endCalls;
            QCoreApplication::exit(0);
        };
        bool sawWindow = false;
        // Runs once StartProgram's event loop is going. It checks that the visible main window is
        // centred on its screen's available area to within 2 pixels and then closes it; exit code
        // 2 marks that no window was seen.
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String("Form1") && window->isVisible()) {
                    sawWindow = true;
                    const QRect area = window->screen()->availableGeometry();
                    const QPoint offset = window->geometry().center() - area.center();
                    QVERIFY(offset.manhattanLength() <= 2);
                    window->close();
                }
            }
            if (!sawWindow) {
                QCoreApplication::exit(2);
            }
        });
        Form1 form(services);
        QCOMPARE(StartProgram(form), 0);
        QVERIFY(sawWindow);
        QCOMPARE(h.endCalls, 1);
    }

    // A second copy of the program shows its window one step right of and below the first's.
    void windowOfASecondCopyIsOffset() {
        QPoint positions[2];
        // Each harness and form are destroyed at the end of their pass, so the two windows never
        // exist together and only the slot decides the offset.
        for (int slot : {0, 1}) {
            Harness h;
            Form1Services services = h.services();
            services.windowSlot = slot;
            Form1 form(services);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            positions[slot] = form.pos();
        }
        // Slot 1 sits 32 pixels right of slot 0 and 32 pixels below it.
        QCOMPARE(positions[1] - positions[0], QPoint(32, 32));
    }

    void startProgramQueuesTheFilesItWasStartedWith_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("box");  // %1 for the folder of the files; empty for no box
        QTest::newRow("none") << QStringList{} << QStringList{} << QString();
        // A name with a space passes through as a single row.
        QTest::newRow("one") << QStringList{"a b.xlsx"} << QStringList{"a b.xlsx"} << QString();
        // Several, one of them twice and in a folder below: rows in the order given.
        QTest::newRow("several") << QStringList{"b.xls", "sub/c.ods", "b.xls"}
                                 << QStringList{"b.xls", "sub/c.ods", "b.xls"} << QString();
        // What the open-file dialog would never hand over is named once, at start.
        QTest::newRow("a missing file and a folder")
            << QStringList{"gone.xlsx", "b.xls", "sub"} << QStringList{"b.xls"}
            << QStringLiteral(
                   "These were not added to the list:\r\r%1/gone.xlsx: file not "
                   "found\r%1/sub: a folder, not a file");
    }
    void startProgramQueuesTheFilesItWasStartedWith() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, rows);
        QFETCH(QString, box);
        Harness h;
        QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("sub")));
        // Empty files are enough. "gone.xlsx" is never made, and "sub" is a folder.
        for (const char* made : {"a b.xlsx", "b.xls", "sub/c.ods"}) {
            QFile file(h.path(made));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Form1Services services = h.services();
        services.endProgram = [&h] {
            ++h.endCalls;
            QCoreApplication::exit(0);
        };
        QStringList startFiles;
        for (const QString& name : names) {
            startFiles.append(h.path(name));
        }
        QStringList queued;
        bool visible = false;
        Form1 form(services);
        // Reads the list and the window state from inside the event loop, after StartProgram has
        // queued the files and shown the window, then closes it so that StartProgram returns.
        QTimer::singleShot(0, [&] {
            queued = form.fileList().texts();
            visible = form.isVisible();
            form.close();
        });
        QCOMPARE(StartProgram(form, startFiles), 0);
        QVERIFY(visible);
        QStringList expected;
        for (const QString& row : rows) {
            expected.append(h.programDir.path() + u'/' + row);
        }
        QCOMPARE(queued, expected);
        // %1 becomes the program folder. Files left out are named in the given order, each with
        // its reason, on lines separated by bare carriage returns.
        QCOMPARE(h.dialogs.boxTexts(),
                 box.isEmpty() ? QStringList{} : QStringList{box.arg(h.programDir.path())});
    }

    void closingTheWindowEndsTheProgram() {
        Harness h;
        Form1& form = h.loaded();
        form.show();
        // close() is accepted, and the end service runs exactly once.
        QVERIFY(form.close());
        QCOMPARE(h.endCalls, 1);
    }

    void handCursorFromProgramFolder_data() {
        QTest::addColumn<bool>("cursorFile");
        QTest::addColumn<int>("shape");
        QTest::newRow("with HAND-M.CUR") << true << int(Qt::BitmapCursor);
        QTest::newRow("without: arrow") << false << int(Qt::ArrowCursor);
    }
    void handCursorFromProgramFolder() {
        QFETCH(bool, cursorFile);
        QFETCH(int, shape);
        Harness h;
        if (cursorFile) {
            // A readable cursor file in the program folder gives a bitmap cursor; without one,
            // hovering falls back to the arrow.
            QVERIFY(writeCursorFile(h.path(QStringLiteral("HAND-M.CUR")), 11, 1));
        }
        Form1& form = h.loaded();
        form.PushButton_MouseMove();
        // The pointer value becomes 99 in both rows; only the shape shown differs.
        QCOMPARE(form.mousePointer(), 99);
        QCOMPARE(int(form.cursor().shape()), shape);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void failingStepsAreReportedAndLoadingGoesOn_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("named");  // the first line names this file
        // step is the number the error report gives for the failing part of Form_Load: 100 for the
        // skin, 108 for the cursor.
        QTest::newRow("unreadable skin") << "skin" << 100 << "x/o.cjs";
        QTest::newRow("damaged hand cursor") << "cursor" << 108 << "HAND-M.CUR";
    }
    void failingStepsAreReportedAndLoadingGoesOn() {
        QFETCH(QString, fault);
        QFETCH(int, step);
        QFETCH(QString, named);
        Harness h;
        QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("x")));
        // For the cursor, the one-byte file is the damage; for the skin, the file is written and
        // then made unreadable.
        writeFile(h.path(named));
        std::optional<WithoutAccessOverride> noOverride;
        if (fault == QLatin1String("skin")) {
            // With no permission bits left, the file stays readable while the access override
            // holds, hence noOverride for this row only.
            QVERIFY(QFile::setPermissions(h.path(named), QFileDevice::Permissions()));
            noOverride.emplace();
        }
        Form1& form = h.make();
        QVERIFY(form.Form_Load());
        // The no-override state ends as soon as loading has run; the rest of the test only
        // inspects results.
        noOverride.reset();
        QCOMPARE(h.dialogs.boxes.size(), 1);
        const FakeShellDialogs::Box& box = h.dialogs.boxes.first();
        // The report ends with the standard text for this load step, and its first line names the
        // failing file by full path.
        QVERIFY2(box.text.endsWith(errorReportText(QString(), errortag::kForm1FormLoad, step)),
                 qPrintable(box.text));
        QVERIFY2(box.text.section(QStringLiteral("\r\n"), 0, 0).contains(h.path(named)),
                 qPrintable(box.text));
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, MessageIcon::Exclamation);
        // The later steps still ran.
        QCOMPARE(form.windowTitle(), QStringLiteral("Quillmarsh"));
        QCOMPARE(form.listView1()->columnCount(), 1);
        QCOMPARE(h.engine.calls, QStringList{QStringLiteral("create")});
    }

    void skinAtLoading_data() {
        QTest::addColumn<bool>("skinFile");
        QTest::newRow("with skin") << true;
        QTest::newRow("without skin") << false;
    }
    void skinAtLoading() {
        QFETCH(bool, skinFile);
        Harness h;
        if (skinFile) {
            QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("x")));
            QFile file(h.path(QStringLiteral("x/o.cjs")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("QPushButton { font-weight: bold; }");
        }
        Form1& form = h.loaded();
        // With a skin, the window takes the button-face colour instead of white.
        QCOMPARE(form.palette().color(QPalette::Window),
                 skinFile ? ButtonFaceColor() : QColor(Qt::white));
        // Without a skin file, no style sheet is installed at all.
        QCOMPARE(qApp->styleSheet().isEmpty(), !skinFile);
        // The skin names no size: the captions keep theirs.
        QCOMPARE(form.pushButton(17)->font().pointSizeF(), 11.25);
    }

    void help() {
        Harness h;
        Form1& form = h.loaded();
        // A real click on Help shows a plain box and opens no address.
        QTest::mouseClick(form.pushButton(17), Qt::LeftButton);
        QCOMPARE(h.dialogs.boxes.size(), 1);
        const FakeShellDialogs::Box& box = h.dialogs.boxes.first();
        QCOMPARE(box.text, QStringLiteral("This software tends to be effective with old Excel "
                                          "files (Excel 2003 and older). Please try this "
                                          "software before purchasing."));
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.icon, MessageIcon::None);
        QVERIFY(box.title.isEmpty());
        QVERIFY(h.dialogs.openedUrls.isEmpty());
    }

    void hoverRule_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("over");
        QTest::addColumn<int>("after");
        // Every button turns the arrow (0) into the hand (99) on hover, but leaves the busy value
        // 11, the wait cursor, alone.
        for (const char* button : {"PushButton1", "PushButton2", "PushButton4", "PushButton6",
                                   "PushButton7", "PushButton17"}) {
            QTest::addRow("%s from arrow", button) << 0 << QString::fromLatin1(button) << 99;
            QTest::addRow("%s while busy", button) << 11 << QString::fromLatin1(button) << 11;
        }
        // The bare surface and the list turn the hand back into the arrow; the busy value still
        // wins.
        QTest::newRow("surface from hand") << 99 << "surface" << 0;
        QTest::newRow("surface while busy") << 11 << "surface" << 11;
        QTest::newRow("list from hand") << 99 << "list" << 0;
        QTest::newRow("list while busy") << 11 << "list" << 11;
        // A progress bar is neither a button nor the bare surface.
        QTest::newRow("progress bar") << 99 << "ProgressBar1" << 99;
    }
    void hoverRule() {
        QFETCH(int, before);
        QFETCH(QString, over);
        QFETCH(int, after);
        Harness h;
        Form1& form = h.loaded();
        form.setMousePointer(before);
        QWidget* target = &form;
        QPoint at(2, 38);  // between the "Help" button and the list
        if (over == QLatin1String("list")) {
            // Mouse moves over the list arrive at its viewport, not at the tree widget itself.
            target = form.listView1()->viewport();
            at = QPoint(5, 5);
        } else if (over != QLatin1String("surface")) {
            target = form.findChild<QWidget*>(over);
            at = QPoint(5, 5);
        }
        QVERIFY(target);
        sendMouse(target, QEvent::MouseMove, at);
        QCOMPARE(form.mousePointer(), after);
    }

    void removeSelectedRowByKey_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("selected");  // -1: none
        QTest::addColumn<QStringList>("rows");
        const QStringList all = {"/a.xls", "/b.xls", "/c.xls"};
        // Delete removes the selected row, and with Shift it does so too, even while the hand is
        // showing.
        QTest::newRow("Delete") << 0 << int(Qt::Key_Delete) << 0 << 1
                                << QStringList{"/a.xls", "/c.xls"};
        QTest::newRow("Shift+Delete") << 99 << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 2
                                      << QStringList{"/a.xls", "/b.xls"};
        // A busy pointer, no selection, Backspace or a letter each leave all three rows in place.
        QTest::newRow("Delete while busy") << 11 << int(Qt::Key_Delete) << 0 << 1 << all;
        QTest::newRow("Delete without selection") << 0 << int(Qt::Key_Delete) << 0 << -1 << all;
        QTest::newRow("Backspace") << 0 << int(Qt::Key_Backspace) << 0 << 1 << all;
        QTest::newRow("letter") << 0 << int(Qt::Key_D) << 0 << 1 << all;
    }
    void removeSelectedRowByKey() {
        QFETCH(int, pointer);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, selected);
        QFETCH(QStringList, rows);
        Harness h;
        Form1& form = h.loaded();
        fillList(form, {"/a.xls", "/b.xls", "/c.xls"});
        if (selected >= 0) {
            form.fileList().selectRow(selected);
        }
        form.setMousePointer(pointer);
        // Keys go to the list widget, where the form reacts to them.
        QTest::keyClick(form.listView1(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.fileList().texts(), rows);
    }

    void deleteOnEmptyListDoesNothing() {
        Harness h;
        Form1& form = h.loaded();
        QTest::keyClick(form.listView1(), Qt::Key_Delete);
        QCOMPARE(form.fileList().count(), 0);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void doubleClickRemovesSelectedRow_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<bool>("onEmptyArea");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("on the row") << 0 << false << QStringList{"/a.xls", "/c.xls"};
        // A double click below the last row still removes the row selected by the earlier click.
        QTest::newRow("below the last row") << 0 << true << QStringList{"/a.xls", "/c.xls"};
        QTest::newRow("while busy") << 11 << false << QStringList{"/a.xls", "/b.xls", "/c.xls"};
    }
    void doubleClickRemovesSelectedRow() {
        QFETCH(int, pointer);
        QFETCH(bool, onEmptyArea);
        QFETCH(QStringList, rows);
        Harness h;
        Form1& form = h.shown();
        fillList(form, {"/a.xls", "/b.xls", "/c.xls"});
        QWidget* viewport = form.listView1()->viewport();
        // Selecting the row with a click first, as the user does.
        const QPoint onRow = rowCentre(form.listView1(), 1);
        // A press and a release select row 1, as checked below, before the pointer value is set.
        sendMouse(viewport, QEvent::MouseButtonPress, onRow, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, onRow, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(form.fileList().selectedRow(), 1);
        form.setMousePointer(pointer);

        // Five pixels above the viewport's bottom edge, which lies below the third and last row.
        const QPoint at = onEmptyArea ? QPoint(20, viewport->height() - 5) : onRow;
        sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        // A double click reaches a widget as press, release, double-click and release, so the
        // whole sequence is sent.
        sendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(form.fileList().texts(), rows);
    }

    void clearList_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("idle") << 0 << 0;
        QTest::newRow("hand") << 99 << 0;
        // While busy (11), Clear List leaves all three rows, duplicate included; in no row does it
        // change the pointer value.
        QTest::newRow("busy") << 11 << 3;
    }
    void clearList() {
        QFETCH(int, pointer);
        QFETCH(int, rowsLeft);
        Harness h;
        Form1& form = h.loaded();
        fillList(form, {"/a.xls", "/b.xls", "/a.xls"});
        form.setMousePointer(pointer);
        form.pushButton(6)->click();
        QCOMPARE(form.fileList().count(), rowsLeft);
        QCOMPARE(form.mousePointer(), pointer);
        QVERIFY(h.dialogs.boxes.isEmpty());
    }

    void draggingRowOneOverTwoAndThree() {
        Harness h;
        // drag.ico is what gives the viewport its bitmap cursor while a row is being dragged.
        QVERIFY(writeIconFile(h.path(QStringLiteral("drag.ico"))));
        Form1& form = h.shown();
        fillList(form, {"/one.xls", "/two.xls", "/three.xls", "/four.xls"});
        QTreeWidget* list = form.listView1();
        QWidget* viewport = list->viewport();

        // Pressing on row 0 arms the drag and records that row as the one being moved.
        sendMouse(viewport, QEvent::MouseButtonPress, rowCentre(list, 0), Qt::LeftButton,
                  Qt::LeftButton);
        QVERIFY(form.rowDrag().armed());
        QCOMPARE(form.rowDrag().draggedRow(), 0);
        QCOMPARE(viewport->cursor().shape(), Qt::BitmapCursor);
        for (int row : {1, 2}) {
            sendMouse(viewport, QEvent::MouseMove, rowCentre(list, row), Qt::LeftButton);
        }
        sendMouse(viewport, QEvent::MouseButtonRelease, rowCentre(list, 2), Qt::NoButton,
                  Qt::LeftButton);

        // After moving over rows 1 and 2 and releasing on row 2, "one" lands at index 2, two and
        // three move up, and four stays last.
        QCOMPARE(form.fileList().texts(),
                 (QStringList{"/two.xls", "/three.xls", "/one.xls", "/four.xls"}));
        // The selection follows the moved row, the drag disarms and the cursor returns to the
        // arrow.
        QCOMPARE(form.fileList().selectedRow(), 2);
        QVERIFY(!form.rowDrag().armed());
        QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
    }

    void movingWithoutButtonDoesNotReorder() {
        Harness h;
        Form1& form = h.shown();
        fillList(form, {"/one.xls", "/two.xls"});
        QTreeWidget* list = form.listView1();
        form.fileList().selectRow(0);
        // After a click on a row, moving without a button held starts no reorder.
        form.ListView1_ItemClick();
        sendMouse(list->viewport(), QEvent::MouseMove, rowCentre(list, 1));
        QCOMPARE(form.fileList().texts(), (QStringList{"/one.xls", "/two.xls"}));
    }

    void reportsReductionProgress() {
        Harness h;
        Form1& form = h.loaded();
        // Form1 serves as the progress sink of the reduction, and the test drives it only through
        // that interface.
        ReduceProgress& progress = form;
        progress.setOverallValue(40);
        progress.setSheetMaximum(498);
        progress.setSheetValue(250);
        progress.setMousePointer(11);
        progress.yield();
        QCOMPARE(form.progressBar1()->value(), 40);
        QCOMPARE(form.progressBar2()->maximum(), 498);
        QCOMPARE(form.progressBar2()->value(), 250);
        QCOMPARE(form.mousePointer(), 11);
        // The pointer value 11 shows as the wait cursor.
        QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
    }

    void fileNamesShowAsTheyAre() {
        // A name is not a format: "%p" in it is not the bar's percentage.
        Harness h;
        Form1& form = h.loaded();
        form.setOverallValue(50);
        form.setOverallText(QStringLiteral("Processing: Q3 %p 100%.xlsx"));
        QCOMPARE(form.progressBar1()->text(), QStringLiteral("Processing: Q3 %p 100%.xlsx"));
    }

    void loadSamplesButton() {
        Harness h;
        QVERIFY(QDir(h.programDir.path()).mkdir(QStringLiteral("Samples")));
        writeFile(h.path(QStringLiteral("Samples/a.xls")));
        Form1& form = h.loaded();
        // The answer No to the sample-folder question still adds the files, and no address is
        // opened.
        h.dialogs.answers.enqueue(MessageAnswer::No);
        form.pushButton(7)->click();
        QCOMPARE(form.fileList().texts(), QStringList{h.path(QStringLiteral("Samples/a.xls"))});
        QCOMPARE(h.dialogs.boxTexts(), QStringList{sampleFolderQuestionText()});
        QVERIFY(h.dialogs.openedUrls.isEmpty());
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
