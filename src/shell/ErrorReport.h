#pragma once

#include <QString>
#include <functional>

class ShellDialogs;

// The error report's text: the description, CR LF, the location tag, "at line ", the step
// number, CR CR, and the request to e-mail a screenshot.
QString errorReportText(const QString& description, const QString& locationTag, int step);

// Shows the error report as a modal box titled "Application Error" with OK and the exclamation
// icon.
void showErrorReport(ShellDialogs& dialogs, const QString& description, const QString& locationTag,
                     int step);

// Runs the numbered steps of one guarded handler. A step that throws is reported with the
// handler's location tag and its number, and the handler goes on with the next step; nothing
// the failed step changed is restored.
//
//     StepRunner run(dialogs, errortag::kForm2SaveResults);
//     run.step(100, [&] { ... });
//     if (run.test(102, [&] { return ...; })) {
//         run.step(104, [&] { ... });
//     }
class StepRunner {
  public:
    StepRunner(ShellDialogs& dialogs, QString locationTag);

    // Runs one step; a failure inside it, however deep, is reported and swallowed.
    void step(int number, const std::function<void()>& body);

    // Evaluates the condition of a test or the head of a loop. When evaluating it fails, the
    // failure is reported and the answer is true: the handler goes on with the governed step as
    // if the test had passed. A loop condition that fails every time therefore never ends the
    // loop; take loop bounds once, before the loop.
    bool test(int number, const std::function<bool()>& condition);

  private:
    void report(int number, const QString& description);

    ShellDialogs& dialogs_;
    QString locationTag_;
};
