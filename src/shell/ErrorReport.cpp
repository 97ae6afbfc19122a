/*
 * Builds the error report and runs a guarded handler's numbered steps, so that an exception in any
 * step becomes a report instead of leaving the handler. StepRunner holds the dialogs and the
 * location tag. It catches around each step or test, turns the exception into text with
 * describe(), and hands it to showErrorReport, which formats it with errorReportText.
 */
#include "shell/ErrorReport.h"

#include <exception>
#include <utility>

#include "shell/DescribedError.h"
#include "shell/ProductSettings.h"
#include "shell/ShellDialogs.h"

namespace {

// What the report says for a failure that carries no text of its own.
constexpr const char* kUnknownFailure = "Unknown error.";

}  // namespace

QString errorReportText(const QString& description, const QString& locationTag, int step) {
    // The step number in plain digits, whatever the locale: no grouping, no leading zeros.
    return description + QLatin1String("\r\n") + locationTag + QLatin1String("at line ") +
           QString::number(step) +
           QLatin1String("\r\rPlease email screenshot of this message to ") +
           QString::fromUtf8(kSupportAddress);
}

void showErrorReport(ShellDialogs& dialogs, const QString& description, const QString& locationTag,
                     int step) {
    dialogs.messageBox(errorReportText(description, locationTag, step), MessageButtons::Ok,
                       MessageIcon::Exclamation, QStringLiteral("Application Error"));
}

StepRunner::StepRunner(ShellDialogs& dialogs, QString locationTag)
    : dialogs_(dialogs), locationTag_(std::move(locationTag)) {}

void StepRunner::step(int number, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        report(number, describe(e));
    } catch (...) {
        // A thrown value not derived from std::exception, such as an int, carries no text, so the
        // fixed wording stands in.
        report(number, QLatin1String(kUnknownFailure));
    }
}

bool StepRunner::test(int number, const std::function<bool()>& condition) {
    try {
        return condition();
    } catch (const std::exception& e) {
        report(number, describe(e));
    } catch (...) {
        report(number, QLatin1String(kUnknownFailure));
    }
    return true;
}

void StepRunner::report(int number, const QString& description) {
    showErrorReport(dialogs_, description, locationTag_, number);
}
