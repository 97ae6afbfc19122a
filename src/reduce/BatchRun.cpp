#include "reduce/BatchRun.h"

#include <QFile>
#include <memory>

#include "reduce/FileSize.h"
#include "reduce/InstanceControl.h"
#include "reduce/WorkbookTrim.h"
#include "reduce/WorkingCopy.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/MousePointer.h"
#include "shell/SharedUtilities.h"
#include "shell/ShellDialogs.h"

namespace {

// A step that needs the instance or the workbook after the open failed.
[[noreturn]] void noWorkbook() {
    throw DescribedError(QStringLiteral("Object variable or With block variable not set"));
}

}  // namespace

BatchRun::BatchRun(BatchRunServices services) : services_(std::move(services)) {}

BatchRun::~BatchRun() = default;

void BatchRun::PushButton2_Click() {
    if (mReducing) {  // 100
        return;
    }
    StepRunner run(services_.dialogs, errortag::kForm1StartReducing);
    BatchMainWindow& main = services_.mainWindow;
    run.step(102, [&] { mReducing = true; });

    // A failing check counts as "not open": the run goes on.
    bool stop = false;
    run.step(104, [&] { stop = WarnIfExcelOpen(services_.engine, services_.dialogs); });
    if (!stop) {
        if (run.test(106, [&] { return main.queuedFileCount() == 0; })) {
            run.step(180, [&] {
                services_.dialogs.messageBox(QStringLiteral("No files added."), MessageButtons::Ok,
                                             MessageIcon::None);
            });
        } else {
            run.step(108, [&] { main.yield(); });
            run.step(110, [&] { services_.results().removeAllRows(); });
            run.step(112, [&] { services_.results().newWorkingCopyList(); });
            int n = 0;
            run.step(114, [&] { n = main.queuedFileCount(); });
            for (int i = 1; i <= n; ++i) {
                reduceFile(run, i);
            }
            run.step(176, [&] { services_.results().showWindow(); });
            run.step(178, [&] { main.hideWindow(); });
        }
        run.step(182, [&] { main.setMousePointer(kPointerDefault); });
        run.step(184, [&] { main.setOverallValue(0); });
        run.step(186, [&] { main.setOverallText(QStringLiteral("Progress Bar")); });
    }
    run.step(188, [&] { mReducing = false; });
}

void BatchRun::reduceFile(StepRunner& run, int i) {
    BatchMainWindow& main = services_.mainWindow;
    // Nothing of the previous file is held: a failed open never acts on its workbook.
    std::unique_ptr<SpreadsheetApplication> application;
    Workbook* workbook = nullptr;
    QString source;
    QString extension;
    QString workingCopy;
    int row = 0;
    bool saved = false;
    qint64 bytesBefore = -1;
    QString largerReason;

    run.step(116, [&] { main.setMousePointer(kPointerHourglass); });
    run.step(118, [&] { main.setOverallValue(sheetPercent(i, main.queuedFileCount())); });
    run.step(120, [&] { source = main.queuedFile(i); });
    run.step(122,
             [&] { main.setOverallText(QStringLiteral("Processing: ") + FileNameOnly(source)); });
    run.step(124, [&] { main.yield(); });
    run.step(126, [&] { row = services_.results().addRow(source); });
    run.step(128, [&] {
        bytesBefore = GetFileSizeBytes(source);
        services_.results().setSizeBefore(row, FormatFileSize(bytesBefore));
    });
    run.step(130, [&] { extension = workingCopyExtension(source); });
    // Steps 134 to 148: draw a name nobody holds yet and reserve it for this run alone.
    run.step(146, [&] { workingCopy = reserveWorkingCopy(services_.workingFolder(), extension); });
    run.step(150, [&] { services_.results().appendWorkingCopy(source, workingCopy); });
    run.step(152, [&] { application = OpenWorkbookInExcel(services_.engine, source); });
    run.step(154, [&] {
        if (!application) noWorkbook();
        workbook = &application->workbook(application->workbookCount());
    });
    run.step(156, [&] { main.yield(); });
    run.step(158, [&] {
        if (!workbook) noWorkbook();
        ReduceWorkbook(*workbook, main.trimProgress());
    });
    run.step(160, [&] {
        if (!workbook) noWorkbook();
        if (workingCopy.isEmpty()) {
            throw DescribedError(QStringLiteral("There is no working copy to save to."));
        }
        workbook->saveAs(workingCopy);
        saved = true;
        // The office writes a new file in place of the reserved one; keep it the user's alone.
        QFile::setPermissions(workingCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        recordWorkingCopy(workingCopy);
        largerReason = workbook->largerCopyReason();
    });
    run.step(162, [&] { main.yield(); });
    run.step(164, [&] {
        if (!application) noWorkbook();
        application->wait();
    });
    run.step(166, [&] {
        if (!application) noWorkbook();
        application->quit();
    });
    run.step(168, [&] {
        if (!application) noWorkbook();
        application->wait();
    });
    if (!saved && !workingCopy.isEmpty()) {
        // The reserved name holds nothing of the workbook: leave no empty file that saving the
        // results would copy as if it were the reduced workbook.
        QFile::remove(workingCopy);
    }
    run.step(170, [&] {
        const qint64 bytesAfter = GetFileSizeBytes(workingCopy);
        services_.results().setSizeAfter(row, FormatFileSize(bytesAfter));
        if (saved && copyIsLarger(bytesBefore, bytesAfter)) {
            services_.results().markLarger(row, largerReason);
        }
    });
    run.step(172, [&] { main.setMousePointer(kPointerHourglass); });
    // The instance ends here whatever failed, before the next file starts.
    application.reset();
}
