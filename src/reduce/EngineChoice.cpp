/*
 * Builds one engine that decides per workbook between the in-process engines and the office.
 * ChosenEngine owns the office engine and the in-process engines, and each createApplication hands
 * out a ChosenApplication that borrows both by reference, so that application must not outlive the
 * ChosenEngine that made it. The first openWorkbook settles which real application the
 * ChosenApplication keeps, and every later call is forwarded to it. Two small parsers turn setting
 * text into an EngineChoice or an on/off switch.
 */
#include "reduce/EngineChoice.h"

#include <optional>

namespace {

using Engines = std::vector<std::unique_ptr<SpreadsheetEngine>>;

// chosen_ stays null until an openWorkbook succeeds, and everything but openWorkbook answers from
// it once it is set.
class ChosenApplication : public SpreadsheetApplication {
  public:
    ChosenApplication(EngineChoice choice, SpreadsheetEngine& office, const Engines& inProcess)
        : choice_(choice), office_(office), inProcess_(inProcess) {}

    // Before any workbook is opened nothing is chosen yet, so the office's name is reported.
    QString name() override { return chosen_ ? chosen_->name() : office_.applicationName(); }

    Workbook& openWorkbook(const QString& path, bool editable) override {
        // Once one application holds a workbook, later workbooks go to it without trying the
        // candidates again, so all workbooks of one ChosenApplication share an engine.
        if (chosen_) {
            return chosen_->openWorkbook(path, editable);
        }
        // Under Office the in-process candidates are skipped entirely.
        if (choice_ != EngineChoice::Office) {
            // Only the latest decline is kept, so under native the message of the last candidate
            // that declined is the one rethrown.
            std::optional<WorkbookNotTaken> declined;
            for (SpreadsheetEngine* engine : candidates(path)) {
                // Each candidate gets a fresh application, and one that declines is destroyed at
                // the end of its iteration. Only WorkbookNotTaken is caught, so any other error
                // from openWorkbook leaves this method and the office is not tried.
                auto application = engine->createApplication();
                try {
                    Workbook& workbook = application->openWorkbook(path, editable);
                    chosen_ = std::move(application);
                    return workbook;
                } catch (const WorkbookNotTaken& e) {
                    declined = e;
                }
            }
            // Under auto the code falls through to the office. Under native the office is never
            // used: the last decline is rethrown, or, when there was no candidate at all (no
            // in-process engines), a new decline naming the path.
            if (choice_ == EngineChoice::Native) {
                throw declined
                    ? *declined
                    : WorkbookNotTaken(QStringLiteral("No in-process engine takes %1.").arg(path));
            }
        }
        // The office's application is created only here, so an office starts only for a workbook
        // that reaches this line.
        chosen_ = office_.createApplication();
        return chosen_->openWorkbook(path, editable);
    }

    int workbookCount() override { return chosen_ ? chosen_->workbookCount() : 0; }
    Workbook& workbook(int index) override {
        if (!chosen_) {
            throw AutomationError(QStringLiteral("There is no workbook %1.").arg(index));
        }
        return chosen_->workbook(index);
    }
    void wait() override {
        if (chosen_) chosen_->wait();
    }
    void quit() override {
        if (chosen_) chosen_->quit();
    }

  private:
    // The in-process engines to try for path, in order.
    std::vector<SpreadsheetEngine*> candidates(const QString& path) const {
        // Keeps inProcess_ order. For example, with engines for "xlsx" and "ods" and a path
        // "a.csv", the list is empty: auto sends the file to the office, and native offers it to
        // both engines in order.
        std::vector<SpreadsheetEngine*> named;
        for (const auto& engine : inProcess_) {
            if (engine->readsFormatOf(path)) named.push_back(engine.get());
        }
        if (named.empty() && choice_ == EngineChoice::Native) {
            for (const auto& engine : inProcess_) named.push_back(engine.get());
        }
        return named;
    }

    EngineChoice choice_;
    SpreadsheetEngine& office_;
    // Borrowed from the ChosenEngine that created this application.
    const Engines& inProcess_;
    std::unique_ptr<SpreadsheetApplication> chosen_;
};

// Owns what its applications borrow, and is the engine the rest of the program sees.
class ChosenEngine : public SpreadsheetEngine {
  public:
    ChosenEngine(EngineChoice choice, std::unique_ptr<SpreadsheetEngine> office, Engines inProcess)
        : choice_(choice), office_(std::move(office)), inProcess_(std::move(inProcess)) {}

    QString applicationName() const override { return office_->applicationName(); }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<ChosenApplication>(choice_, *office_, inProcess_);
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        return office_->attachToRunning();
    }

  private:
    EngineChoice choice_;
    std::unique_ptr<SpreadsheetEngine> office_;
    Engines inProcess_;
};

}  // namespace

std::optional<EngineChoice> engineChoiceFromText(const QString& text) {
    // Surrounding spaces and case are ignored, so " Native " gives Native, and an empty text gives
    // nullopt.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("auto")) return EngineChoice::Auto;
    if (t == QLatin1String("native")) return EngineChoice::Native;
    if (t == QLatin1String("office")) return EngineChoice::Office;
    return std::nullopt;
}

bool switchFromText(const QString& text) {
    // Any other text, the empty text included, counts as off, so "2" or "enabled" gives false.
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on") ||
           t == QLatin1String("1");
}

std::unique_ptr<SpreadsheetEngine> makeChosenEngine(EngineChoice choice,
                                                    std::unique_ptr<SpreadsheetEngine> office,
                                                    Engines inProcess) {
    return std::make_unique<ChosenEngine>(choice, std::move(office), std::move(inProcess));
}
