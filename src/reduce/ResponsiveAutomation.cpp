/*
 * Wraps a spreadsheet engine so that each call on it and on the applications, workbooks and
 * worksheets it yields goes through run() on one OfficeCallThread. The engine creates that thread
 * and holds it in a shared pointer; each application, workbook and worksheet wrapper holds a copy,
 * so the thread lasts until the last wrapper ends. Worksheets and applications are owned by their
 * wrappers and are destroyed on the call thread through endOn. Workbooks stay owned by their
 * application and are only referenced, through one wrapper per workbook kept by the application
 * wrapper.
 */
#include "reduce/ResponsiveAutomation.h"

#include <map>

#include "reduce/OfficeCallThread.h"

namespace {

using CallThread = std::shared_ptr<OfficeCallThread>;

// Office objects end on the thread that made them; an end that fails has nothing left to undo.
template <typename Object>
void endOn(OfficeCallThread& thread, std::unique_ptr<Object>& object) noexcept {
    // This runs from destructors and is noexcept, so an exception from the reset is dropped here
    // rather than escaping, which would call std::terminate.
    try {
        thread.run([&] { object.reset(); });
    } catch (...) {
    }
}

class ResponsiveWorksheet : public Worksheet {
  public:
    ResponsiveWorksheet(CallThread thread, std::unique_ptr<Worksheet> inner)
        : thread_(std::move(thread)), inner_(std::move(inner)) {}
    // thread_ is still held here, so the thread is alive to run the inner worksheet's end.
    ~ResponsiveWorksheet() override { endOn(*thread_, inner_); }

    QString name() override {
        return thread_->run([&] { return inner_->name(); });
    }
    int lastFilledRow() override {
        return thread_->run([&] { return inner_->lastFilledRow(); });
    }
    int lastFilledColumn() override {
        return thread_->run([&] { return inner_->lastFilledColumn(); });
    }
    int lastUsedRow() override {
        return thread_->run([&] { return inner_->lastUsedRow(); });
    }
    int lastUsedColumn() override {
        return thread_->run([&] { return inner_->lastUsedColumn(); });
    }
    void clearRows(int firstRow, int count) override {
        thread_->run([&] { inner_->clearRows(firstRow, count); });
    }
    void clearColumns(int firstColumn, int count) override {
        thread_->run([&] { inner_->clearColumns(firstColumn, count); });
    }

  private:
    CallThread thread_;
    std::unique_ptr<Worksheet> inner_;
};

class ResponsiveWorkbook : public Workbook {
  public:
    ResponsiveWorkbook(CallThread thread, Workbook& inner)
        : thread_(std::move(thread)), inner_(inner) {}

    int worksheetCount() override {
        return thread_->run([&] { return inner_.worksheetCount(); });
    }
    std::unique_ptr<Worksheet> worksheet(int index) override {
        // The inner unique_ptr is made on the call thread and moved back out to this thread; the
        // new wrapper shares the same thread.
        auto sheet = thread_->run([&] { return inner_.worksheet(index); });
        return std::make_unique<ResponsiveWorksheet>(thread_, std::move(sheet));
    }
    void saveAs(const QString& path) override {
        thread_->run([&] { inner_.saveAs(path); });
    }
    QString savedFormatNote() override {
        return thread_->run([&] { return inner_.savedFormatNote(); });
    }
    FormatReport savedFormats() override {
        return thread_->run([&] { return inner_.savedFormats(); });
    }
    std::optional<qint64> measureSave() override {
        return thread_->run([&] { return inner_.measureSave(); });
    }
    QString largerCopyReason() override {
        return thread_->run([&] { return inner_.largerCopyReason(); });
    }

  private:
    CallThread thread_;
    // Only referenced: the inner workbook's life is bounded by the inner application, not by this
    // wrapper.
    Workbook& inner_;  // owned by the wrapped application
};

class ResponsiveApplication : public SpreadsheetApplication {
  public:
    ResponsiveApplication(CallThread thread, std::unique_ptr<SpreadsheetApplication> inner)
        : thread_(std::move(thread)), inner_(std::move(inner)) {}
    ~ResponsiveApplication() override {
        // The workbook wrappers are dropped first so that none still refers to a workbook of an
        // application that has already ended.
        workbooks_.clear();
        endOn(*thread_, inner_);
    }

    QString name() override {
        return thread_->run([&] { return inner_->name(); });
    }
    Workbook& openWorkbook(const QString& path, bool editable) override {
        // The lambda's explicit Workbook& return type makes run() hand back the inner workbook
        // itself, not a copy, so wrap() can find that workbook's wrapper by its address.
        return wrap(
            thread_->run([&]() -> Workbook& { return inner_->openWorkbook(path, editable); }));
    }
    int workbookCount() override {
        return thread_->run([&] { return inner_->workbookCount(); });
    }
    Workbook& workbook(int index) override {
        return wrap(thread_->run([&]() -> Workbook& { return inner_->workbook(index); }));
    }
    void wait() override {
        thread_->run([&] { inner_->wait(); });
    }
    void quit() override {
        thread_->run([&] { inner_->quit(); });
    }

  private:
    // One wrapper per workbook, living as long as this application.
    Workbook& wrap(Workbook& inner) {
        // operator[] inserts an empty pointer for an address not seen before. Opening the same
        // workbook twice therefore yields the same ResponsiveWorkbook both times.
        auto& wrapper = workbooks_[&inner];
        if (!wrapper) {
            wrapper = std::make_unique<ResponsiveWorkbook>(thread_, inner);
        }
        return *wrapper;
    }

    CallThread thread_;
    std::unique_ptr<SpreadsheetApplication> inner_;
    std::map<Workbook*, std::unique_ptr<ResponsiveWorkbook>> workbooks_;
};

class ResponsiveEngine : public SpreadsheetEngine {
  public:
    // Each engine wrapper starts a thread of its own, so two such engines never share one call
    // thread.
    explicit ResponsiveEngine(SpreadsheetEngine& inner)
        : thread_(std::make_shared<OfficeCallThread>()), inner_(inner) {}

    QString applicationName() const override {
        return thread_->run([&] { return inner_.applicationName(); });
    }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        // The application is created on the call thread; its wrapper and the wrapper's workbooks
        // and worksheets all use that same thread.
        auto application = thread_->run([&] { return inner_.createApplication(); });
        return std::make_unique<ResponsiveApplication>(thread_, std::move(application));
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        auto application = thread_->run([&] { return inner_.attachToRunning(); });
        return std::make_unique<ResponsiveApplication>(thread_, std::move(application));
    }

  private:
    CallThread thread_;
    SpreadsheetEngine& inner_;
};

}  // namespace

// The result keeps a reference to engine and no copy of it.
std::unique_ptr<SpreadsheetEngine> makeResponsiveEngine(SpreadsheetEngine& engine) {
    return std::make_unique<ResponsiveEngine>(engine);
}
