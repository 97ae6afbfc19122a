#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "reduce/libreoffice/LibreOfficeEngine.h"
#include "reduce/libreoffice/OfficeSignals.h"
#include "results/Form2.h"
#include "shell/Form1.h"
#include "shell/HomePage.h"
#include "shell/QtShellDialogs.h"

namespace {

// Closing either window ends the program at once, also in the middle of a run that is letting
// window events through: the office processes and their private profiles go first, so none
// outlives the program. Settings are already on disk, as each is written when it changes.
[[noreturn]] void endProgram() {
    endAllOfficeProcesses();
    std::fflush(nullptr);
    std::_Exit(0);
}

extern "C" void endOnSignal(int sig) {
    killAllOfficeProcesses();
    _exit(128 + sig);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(sig, endOnSignal);
    }
    QtShellDialogs dialogs;
    auto engine = makeLibreOfficeEngine();
    SystemRandomNumbers random;
    const QString programFolder = QCoreApplication::applicationDirPath();

    std::unique_ptr<Form1> mainWindow;
    std::unique_ptr<Form2> resultsWindow;
    // The results window is made and loaded, still hidden, when a run first needs it.
    auto results = [&]() -> BatchResults& {
        if (!resultsWindow) {
            resultsWindow = std::make_unique<Form2>(Form2Services{
                dialogs, programFolder, [&] { return mainWindow->fileList().texts(); },
                [&] { mainWindow->show(); }, endProgram});
            resultsWindow->Form_Load();
        }
        return *resultsWindow;
    };
    mainWindow =
        std::make_unique<Form1>(Form1Services{dialogs, *engine, programFolder, random,
                                              [] { return QCursor::pos(); }, endProgram, results});
    return StartProgram(*mainWindow);
}
