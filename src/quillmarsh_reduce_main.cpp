/*
 * Starts the command-line reducer: it installs the office clean-up on signals, clears working
 * copies of dead runs from the working-copy folder, then passes every argument but the program
 * name to the reducer and returns its status.
 */
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "reduce/CommandLineReducer.h"
#include "reduce/WorkingCopy.h"
#include "reduce/libreoffice/LibreOfficeEngine.h"
#include "reduce/libreoffice/OfficeSignals.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    installOfficeCleanupOnSignals();
    removeWorkingCopiesOfDeadRuns(workingCopyFolder());
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto engine = makeLibreOfficeEngine();
    const int status = runCommandLineReducer(app.arguments().mid(1), *engine, out, err);
    return status;
}
