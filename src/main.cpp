#include <QApplication>

#include "reduce/InstanceControl.h"
#include "reduce/LibreOfficeEngine.h"
#include "shell/ApplicationTitle.h"
#include "shell/QtShellDialogs.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    SetApplicationTitle();
    QtShellDialogs dialogs;
    auto engine = makeLibreOfficeEngine();
    if (!CheckExcelInstalled(*engine, dialogs)) {
        return 1;
    }
    return 0;
}
