
#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/ProgramIdentity.h"
#include "filelist/StartFiles.h"
#include "mainwindow/Form1.h"
#include "reduce/WorkingCopy.h"
#include "reduce/engines/StandardEngines.h"
#include "results/Form2.h"
#include "shell/HomePage.h"
#include "shell/ResourceFolder.h"
#include "shell/SettingsStore.h"
#include "shell/TerminationSignals.h"
#include "shell/WindowSlot.h"
#include "widgets/QtShellDialogs.h"

namespace {

// This copy's window place; held for the program's life, and given up in endProgram, which ends
// the program without destructors.
std::unique_ptr<WindowSlot> windowSlot;

// Closing either window ends the program at once, also in the middle of a run that is letting
// window events through: the office processes and their private profiles go first, so none
// outlives the program. Settings are already on disk, as each is written when it changes.
[[noreturn]] void endProgram(int status) {
    endRegisteredWorkNow();
    if (windowSlot) {
        windowSlot->release();
    }
    forgetWorkingCopies(workingCopyFolder());
    std::fflush(nullptr);
    std::_Exit(status);
}

// --help and --version need no display: they are answered before any window system is opened.
bool asksOnlyForText(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            return false;
        }
        if (argument == "-h" || argument == "--help" || argument == "--help-all" ||
            argument == "-?" || argument == "-v" || argument == "--version") {
            return true;
        }
    }
    return false;
}

// The workbooks named on the command line (by a file manager's "Open With", for instance);
// --help and --version answer and end the program here.
QStringList parseStartFiles(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shrinks spreadsheet workbooks: queue them, press Start Reducing, save the reduced "
        "copies.\nThe files given are queued as if added with \"Add Excel File(s)\"."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Workbooks to queue: paths or file:// URIs."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);
    const StartFiles files = startFilesFrom(parser.positionalArguments(), QDir::currentPath());
    for (const QString& refused : files.refused) {
        std::fprintf(stderr, "quillmarsh: not a local file, left out: %s\n",
                     refused.toLocal8Bit().constData());
    }
    return files.paths;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The office connection writes to a socket that an ended office may have closed: the write
    // fails and is reported like any failed call, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication textOnly(argc, argv);
        setProgramIdentity();
        parseStartFiles(textOnly);
        return 0;
    }
    QApplication app(argc, argv);
    setProgramIdentity();
    const QStringList startFiles = parseStartFiles(app);
    // A signal ends what is running at once; the rest is cleaned up here, on the window
    // thread, which the signal wakes.
    installTerminationHandlers();
    if (terminationWakeDescriptor() >= 0) {
        auto* onSignal =
            new QSocketNotifier(terminationWakeDescriptor(), QSocketNotifier::Read, &app);
        QObject::connect(onSignal, &QSocketNotifier::activated,
                         [] { endProgram(128 + pendingTerminationSignal()); });
    }
    // What a run of ours that was killed left in the temporary folder goes now.
    removeLeftoversOfDeadRuns();
    // Each copy of the program that runs at once shows its windows a step further off the
    // centre, so that a second start is not hidden exactly behind the first.
    windowSlot = std::make_unique<WindowSlot>(windowSlotFolder());
    const int slot = windowSlot->number();
    QtShellDialogs dialogs;
    // The INI key "Engine" picks who reduces; an unknown value counts as the default.
    // "KeepFormats" leaves the cell formats and named styles as they are.
    EngineSettings engineSettings;
    engineSettings.choice =
        engineChoiceFromText(SettingsStore().read(Setting::Engine)).value_or(EngineChoice::Auto);
    engineSettings.keepFormats = switchFromText(SettingsStore().read(Setting::KeepFormats));
    auto officeCheck = makeOfficeEngine();
    auto engine = makeStandardEngine(engineSettings);
    SystemRandomNumbers random;
    const QString programFolder = resourceFolder(QCoreApplication::applicationDirPath());

    std::unique_ptr<Form1> mainWindow;
    std::unique_ptr<Form2> resultsWindow;
    // The results window is made and loaded, still hidden, when a run first needs it.
    auto results = [&]() -> BatchResults& {
        if (!resultsWindow) {
            resultsWindow = std::make_unique<Form2>(Form2Services{
                dialogs, programFolder, [&] { mainWindow->show(); }, [] { endProgram(0); }, slot});
            resultsWindow->Form_Load();
        }
        return *resultsWindow;
    };
    mainWindow = std::make_unique<Form1>(
        Form1Services{dialogs, *engine, programFolder, random, [] { return QCursor::pos(); },
                      [] { endProgram(0); }, results, officeCheck.get(), slot});
    return StartProgram(*mainWindow, startFiles);
}
