#include "reduce/EngineChoice.h"

#include <QFileInfo>

#include "reduce/native/PackageErrors.h"

namespace {

class ChosenApplication : public SpreadsheetApplication {
  public:
    ChosenApplication(EngineChoice choice, SpreadsheetEngine& office, SpreadsheetEngine& native)
        : choice_(choice), office_(office), native_(native) {}

    QString name() override { return chosen_ ? chosen_->name() : office_.applicationName(); }

    Workbook& openWorkbook(const QString& path, bool editable) override {
        if (chosen_) {
            return chosen_->openWorkbook(path, editable);
        }
        const bool tryNative = choice_ == EngineChoice::Native ||
                               (choice_ == EngineChoice::Auto && isNativeExtension(path));
        if (tryNative) {
            auto application = native_.createApplication();
            try {
                Workbook& workbook = application->openWorkbook(path, editable);
                chosen_ = std::move(application);
                return workbook;
            } catch (const native::PackageNotTaken&) {
                if (choice_ == EngineChoice::Native) {
                    throw;
                }
            }
        }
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
    EngineChoice choice_;
    SpreadsheetEngine& office_;
    SpreadsheetEngine& native_;
    std::unique_ptr<SpreadsheetApplication> chosen_;
};

class ChosenEngine : public SpreadsheetEngine {
  public:
    ChosenEngine(EngineChoice choice, std::unique_ptr<SpreadsheetEngine> office,
                 std::unique_ptr<SpreadsheetEngine> native)
        : choice_(choice), office_(std::move(office)), native_(std::move(native)) {}

    QString applicationName() const override { return office_->applicationName(); }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return std::make_unique<ChosenApplication>(choice_, *office_, *native_);
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        return office_->attachToRunning();
    }

  private:
    EngineChoice choice_;
    std::unique_ptr<SpreadsheetEngine> office_;
    std::unique_ptr<SpreadsheetEngine> native_;
};

}  // namespace

std::optional<EngineChoice> engineChoiceFromText(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("auto")) return EngineChoice::Auto;
    if (t == QLatin1String("native")) return EngineChoice::Native;
    if (t == QLatin1String("office")) return EngineChoice::Office;
    return std::nullopt;
}

bool isNativeExtension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") ||
           suffix == QLatin1String("xltx") || suffix == QLatin1String("xltm");
}

std::unique_ptr<SpreadsheetEngine> makeChosenEngine(EngineChoice choice,
                                                    std::unique_ptr<SpreadsheetEngine> office,
                                                    std::unique_ptr<SpreadsheetEngine> native) {
    return std::make_unique<ChosenEngine>(choice, std::move(office), std::move(native));
}
