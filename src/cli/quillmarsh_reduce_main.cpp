#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "cli/CommandLineReducer.h"
#include "reduce/WorkingCopy.h"
#include "reduce/engines/StandardEngines.h"
#include "shell/FileNameBytes.h"
#include "shell/TerminationSignals.h"

int main(int argc, char* argv[]) {
    // A closed output pipe or an office that ended under its connection makes a write fail;
    // it must not end the program before it has cleaned up.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    installTerminationHandlers();
    removeLeftoversOfDeadRuns();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The arguments by their own bytes: file names need not be UTF-8.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << fileNameFromBytes(QByteArray(argv[i]));
    }
    // The progress line is for a person watching, never for a file or a pipe.
    const bool progress = isatty(STDERR_FILENO) == 1;
    const int status = runCommandLineReducer(arguments, makeStandardEngine, out, err, progress);
    // A worker that had to be killed could not remove its office's files: they go now.
    removeLeftoversOfDeadRuns();
    return status;
}
