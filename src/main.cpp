#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "reduce/LibreOfficeEngine.h"
#include "shell/Form1.h"
#include "shell/HomePage.h"
#include "shell/QtShellDialogs.h"

namespace {

// Closing the main window ends the program at once, also in the middle of a run that is
// letting window events through: the office processes go first, so none outlives the program.
// Settings are already on disk, as each is written when it changes.
[[noreturn]] void endProgram() {
    killAllOfficeProcesses();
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
    return StartProgram({dialogs, *engine, QCoreApplication::applicationDirPath(), random,
                         [] { return QCursor::pos(); }, endProgram});
}
