#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "reduce/EngineChoice.h"
#include "reduce/WorkingCopy.h"
#include "reduce/libreoffice/LibreOfficeEngine.h"
#include "reduce/libreoffice/OfficeSignals.h"
#include "reduce/native/NativeEngine.h"
#include "results/Form2.h"
#include "shell/Form1.h"
#include "shell/HomePage.h"
#include "shell/QtShellDialogs.h"
#include "shell/SettingsStore.h"

namespace {

// Closing either window ends the program at once, also in the middle of a run that is letting
// window events through: the office processes and their private profiles go first, so none
// outlives the program. Settings are already on disk, as each is written when it changes.
[[noreturn]] void endProgram() {
    endAllOfficeProcesses();
    forgetWorkingCopies(workingCopyFolder());
    std::fflush(nullptr);
    std::_Exit(0);
}

int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gSignal = 0;

// The offices end at once; their profiles and sockets are removed on the window thread, which
// the signal wakes. Asked twice, the program stops at once.
extern "C" void endOnSignal(int sig) {
    killAllOfficeProcesses();
    if (gSignal != 0 || gSignalPipe[1] < 0) {
        _exit(128 + sig);
    }
    gSignal = sig;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(gSignalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The office connection writes to a socket that an ended office may have closed: the write
    // fails and is reported like any failed call, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QSocketNotifier* onSignal = nullptr;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        onSignal = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(onSignal, &QSocketNotifier::activated, [] {
            endAllOfficeProcesses();
            forgetWorkingCopies(workingCopyFolder());
            std::fflush(nullptr);
            std::_Exit(128 + gSignal);
        });
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(sig, endOnSignal);
    }
    // What a run of ours that was killed left in the temporary folder goes now.
    removeWorkingCopiesOfDeadRuns(workingCopyFolder());
    QtShellDialogs dialogs;
    // The INI key "Engine" picks who reduces; an unknown value counts as the default.
    const EngineChoice choice =
        engineChoiceFromText(SettingsStore().read(Setting::Engine)).value_or(EngineChoice::Auto);
    auto officeCheck = makeLibreOfficeEngine();
    auto engine = makeChosenEngine(choice, makeLibreOfficeEngine(), makeNativeEngine());
    SystemRandomNumbers random;
    const QString programFolder = QCoreApplication::applicationDirPath();

    std::unique_ptr<Form1> mainWindow;
    std::unique_ptr<Form2> resultsWindow;
    // The results window is made and loaded, still hidden, when a run first needs it.
    auto results = [&]() -> BatchResults& {
        if (!resultsWindow) {
            resultsWindow = std::make_unique<Form2>(
                Form2Services{dialogs, programFolder, [&] { mainWindow->show(); }, endProgram});
            resultsWindow->Form_Load();
        }
        return *resultsWindow;
    };
    mainWindow = std::make_unique<Form1>(Form1Services{dialogs, *engine, programFolder, random,
                                                       [] { return QCursor::pos(); }, endProgram,
                                                       results, officeCheck.get()});
    return StartProgram(*mainWindow);
}
