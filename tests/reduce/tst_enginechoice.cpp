// The engine chosen per workbook: the first in-process engine that takes it, the office for
// the rest; an office started only for a workbook that goes to it.

#include <QTemporaryDir>
#include <QtTest>

#include "FakeAutomation.h"
#include "reduce/EngineChoice.h"
#include "reduce/engines/ooxml/OoxmlEngine.h"
#include "reduce/engines/ooxml/PackageBuilder.h"

// Builds a chosen engine from an engine choice, a lent fake office and a list of in-process
// engines, then checks which of them opens each workbook through the one application that
// makeChosenEngine returns. initTestCase writes the workbook files once into dir_ for the
// picksPerWorkbook rows, while the scripted engines record every open they are asked for in a
// shared log, in order. FakeEngine::calls shows whether the office was created, attached to or
// left alone. Each row builds its own office and chosen engine, declaring the office first so that
// it outlives the engine that borrows it. The last two slots check how choice and switch texts are
// read.
Q_DECLARE_METATYPE(EngineChoice)

namespace {

// Lends the test's fake office to the chosen engine, which owns its engines.
class LentEngine : public SpreadsheetEngine {
  public:
    // Holds only a reference, so the FakeEngine must outlive the chosen engine; each call is
    // forwarded unchanged, so the test can still read office.calls after the chosen engine has
    // used it.
    explicit LentEngine(SpreadsheetEngine& engine) : engine_(engine) {}
    QString applicationName() const override { return engine_.applicationName(); }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        return engine_.createApplication();
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        return engine_.attachToRunning();
    }

  private:
    SpreadsheetEngine& engine_;
};

// An in-process engine that reads the extensions it is given and declines the files named
// in declines; every open it is asked for is written to the shared log.
class ScriptedEngine : public SpreadsheetEngine {
  public:
    // log is held by reference and written by every engine built on it, so one list shows the
    // order in which engines A and B were tried.
    ScriptedEngine(QString name, QStringList extensions, QStringList declines, QStringList& log)
        : name_(std::move(name)),
          extensions_(std::move(extensions)),
          declines_(std::move(declines)),
          log_(log) {}
    QString applicationName() const override { return name_; }
    // Compares the suffix as QFileInfo gives it, without the dot and case-sensitively: book.ab
    // gives ab, and the file name need not exist.
    bool readsFormatOf(const QString& path) const override {
        return extensions_.contains(QFileInfo(path).suffix());
    }
    std::unique_ptr<SpreadsheetApplication> createApplication() override {
        // The application keeps a reference back to this engine for its name, decline list and
        // log, so the engine must outlive it.
        return std::make_unique<Application>(*this);
    }
    std::unique_ptr<SpreadsheetApplication> attachToRunning() override {
        // Throws instead of returning an application, so a scripted engine never reports a running
        // instance of its own.
        throw AutomationError(QStringLiteral("none running"));
    }

  private:
    class Application : public FakeApplication {
      public:
        explicit Application(ScriptedEngine& engine)
            : FakeApplication(engine.ignored_, engine.name_), engine_(engine) {}
        Workbook& openWorkbook(const QString& path, bool editable) override {
            const QString file = QFileInfo(path).fileName();
            // The open is logged before the decline check, so a declined file still appears in the
            // tried list.
            engine_.log_ << engine_.name_ + QStringLiteral(" open ") + file;
            if (engine_.declines_.contains(file)) {
                // The message carries the engine's name, which is how the native row that both
                // engines decline ends with B's text, the last engine tried.
                throw WorkbookNotTaken(engine_.name_ + QStringLiteral(" declines ") + file);
            }
            return FakeApplication::openWorkbook(path, editable);
        }

      private:
        ScriptedEngine& engine_;
    };

    QString name_;
    QStringList extensions_;
    QStringList declines_;
    QStringList& log_;
    QStringList ignored_;
};

// Builds a fresh vector on each call, because makeChosenEngine takes the engines and owns them.
std::vector<std::unique_ptr<SpreadsheetEngine>> ooxmlOnly() {
    std::vector<std::unique_ptr<SpreadsheetEngine>> engines;
    engines.push_back(makeOoxmlEngine());
    return engines;
}

}  // namespace

class TestEngineChoice : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the first slot, so the files written here serve every row of
    // picksPerWorkbook.
    void initTestCase() {
        PackageBuilder b;
        // One sheet named S holding a single cell, A1 = 1; the native rows later expect exactly
        // this one worksheet.
        b.sheets.append({QStringLiteral("S"),
                         worksheetXml("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                      "</sheetData>"),
                         {}});
        b.write(dir_.filePath("plain.xlsx"));
        // The same bytes as plain.xlsx; the auto row expects it to open natively, so the suffix
        // check ignores case.
        b.write(dir_.filePath("LOUD.XLSM"));
        // The same bytes again under an .ods name: auto sends it to the office by its name, while
        // native reads it by its content.
        b.write(dir_.filePath("zip-named.ods"));
        // Swaps the transitional SpreadsheetML namespace for the strict one in every entry, so the
        // package stays whole but is written in the strict form.
        QList<PackageEntry> strict = b.entries();
        for (PackageEntry& e : strict) {
            e.data.replace("http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                           "http://purl.oclc.org/ooxml/spreadsheetml/main");
        }
        writeZip(dir_.filePath("strict.xlsx"), strict);
        QFile compound(dir_.filePath("encrypted.xlsx"));
        QVERIFY(compound.open(QIODevice::WriteOnly));
        // Eight leading bytes plus 504 zero bytes make a 512-byte file with an .xlsx name; auto
        // must pass it to the office.
        compound.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
        compound.close();
        // The first 200 bytes of plain.xlsx, a cut-off package that auto reports as an error
        // instead of handing it to the office.
        QFile half(dir_.filePath("damaged.xlsx"));
        QFile whole(dir_.filePath("plain.xlsx"));
        QVERIFY(whole.open(QIODevice::ReadOnly) && half.open(QIODevice::WriteOnly));
        half.write(whole.readAll().left(200));
    }

    void picksPerWorkbook_data() {
        QTest::addColumn<EngineChoice>("choice");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outcome");  // "native", "office" or "error: <text>"
        QTest::newRow("auto: xlsx to native") << EngineChoice::Auto << "plain.xlsx"
                                              << "native";
        QTest::newRow("auto: upper-case xlsm to native") << EngineChoice::Auto << "LOUD.XLSM"
                                                         << "native";
        QTest::newRow("auto: strict to the office") << EngineChoice::Auto << "strict.xlsx"
                                                    << "office";
        QTest::newRow("auto: encrypted to the office") << EngineChoice::Auto << "encrypted.xlsx"
                                                       << "office";
        QTest::newRow("auto: other formats to the office") << EngineChoice::Auto << "zip-named.ods"
                                                           << "office";
        // A damaged .xlsx stays with the in-process engine and fails there; it is not retried in
        // the office.
        QTest::newRow("auto: damaged package is an error")
            << EngineChoice::Auto << "damaged.xlsx"
            << "error: The workbook package is damaged";
        QTest::newRow("office: xlsx too") << EngineChoice::Office << "plain.xlsx"
                                          << "office";
        QTest::newRow("native: strict refused") << EngineChoice::Native << "strict.xlsx"
                                                << "error: strict Open XML namespaces";
        // Under native the .ods name does not stop the OOXML engine from reading the package.
        QTest::newRow("native: any name it can read") << EngineChoice::Native << "zip-named.ods"
                                                      << "native";
    }
    void picksPerWorkbook() {
        QFETCH(EngineChoice, choice);
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        FakeEngine office;
        // The chosen engine owns the lent wrapper and the OOXML engine; the FakeEngine itself
        // stays on this stack frame.
        auto engine = makeChosenEngine(choice, std::make_unique<LentEngine>(office), ooxmlOnly());
        auto application = engine->createApplication();
        QVERIFY(office.calls.isEmpty());  // nothing started before a workbook is opened
        const QString path = dir_.filePath(file);
        try {
            application->openWorkbook(path, false);
        } catch (const AutomationError& e) {
            // For an error row, left(5) must read "error", and mid(7) skips "error: ", so "error:
            // strict Open XML namespaces" looks for "strict Open XML namespaces" in the
            // description.
            QCOMPARE(QStringLiteral("error"), outcome.left(5));
            QVERIFY2(e.description().contains(outcome.mid(7)), qPrintable(e.description()));
            // No error row may have started the office, not even the damaged package.
            QVERIFY(office.calls.isEmpty());
            return;
        }
        if (outcome == QLatin1String("native")) {
            QVERIFY(office.calls.isEmpty());
            // Opened in process: the application takes the OOXML engine's name and sees the one
            // sheet written in initTestCase.
            QCOMPARE(application->name(), QLatin1String(kOoxmlEngineName));
            QCOMPARE(application->workbook(1).worksheetCount(), 1);
        } else {
            // The office is created only now, on the first open, and asked once to open the path
            // read-only; the fake logs false as 0.
            QCOMPARE(office.calls,
                     (QStringList{"create", QStringLiteral("open %1 editable=0").arg(path)}));
            QCOMPARE(application->name(), QStringLiteral("LibreOffice"));
        }
        application->wait();
        application->quit();
    }

    // Several in-process engines: the first that names the format and takes the file opens it;
    // a file they all decline goes to the office under auto and is an error under native.
    void triesEachEngineInTurn_data() {
        QTest::addColumn<EngineChoice>("choice");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("openedBy");  // the application's name, or "error: <text>"
        QTest::addColumn<QStringList>("tried");
        QTest::newRow("auto: the only engine naming it") << EngineChoice::Auto << "book.aa"
                                                         << "A" << QStringList{"A open book.aa"};
        QTest::newRow("auto: the first of two naming it") << EngineChoice::Auto << "book.ab"
                                                          << "A" << QStringList{"A open book.ab"};
        // Both engines name ab; A is asked first and declines odd.ab, so B takes it.
        QTest::newRow("auto: declined by the first, taken by the next")
            << EngineChoice::Auto << "odd.ab"
            << "B" << QStringList{"A open odd.ab", "B open odd.ab"};
        QTest::newRow("auto: declined by both, to the office")
            << EngineChoice::Auto << "worse.ab"
            << "LibreOffice" << QStringList{"A open worse.ab", "B open worse.ab"};
        // Neither engine lists cc, so under auto the office gets the file without any in-process
        // engine being asked.
        QTest::newRow("auto: named by none, to the office untried")
            << EngineChoice::Auto << "book.cc"
            << "LibreOffice" << QStringList{};
        // Native ignores the extension lists: A declines odd.cc, and B, whose decline list lacks
        // it, takes it.
        QTest::newRow("native: named by none, offered to each")
            << EngineChoice::Native << "odd.cc"
            << "B" << QStringList{"A open odd.cc", "B open odd.cc"};
        // Both engines decline; the error text is B's, the last engine asked.
        QTest::newRow("native: declined by both")
            << EngineChoice::Native << "worse.ab"
            << "error: B declines worse.ab" << QStringList{"A open worse.ab", "B open worse.ab"};
        QTest::newRow("office: no in-process engine asked") << EngineChoice::Office << "book.aa"
                                                            << "LibreOffice" << QStringList{};
    }
    void triesEachEngineInTurn() {
        QFETCH(EngineChoice, choice);
        QFETCH(QString, file);
        QFETCH(QString, openedBy);
        QFETCH(QStringList, tried);
        QStringList log;
        std::vector<std::unique_ptr<SpreadsheetEngine>> engines;
        // Order matters, since A is asked first: A reads aa and ab and declines three files, while
        // B reads ab and bb and declines only worse.ab.
        engines.push_back(std::make_unique<ScriptedEngine>(
            "A", QStringList{"aa", "ab"}, QStringList{"odd.ab", "worse.ab", "odd.cc"}, log));
        engines.push_back(std::make_unique<ScriptedEngine>("B", QStringList{"ab", "bb"},
                                                           QStringList{"worse.ab"}, log));
        FakeEngine office;
        auto engine =
            makeChosenEngine(choice, std::make_unique<LentEngine>(office), std::move(engines));
        auto application = engine->createApplication();
        try {
            application->openWorkbook(dir_.filePath(file), false);
            QCOMPARE(application->name(), openedBy);
        } catch (const AutomationError& e) {
            // Puts "error: " before the description so that it matches the openedBy column's form.
            QCOMPARE(QStringLiteral("error: ") + e.description(), openedBy);
        }
        QCOMPARE(log, tried);
        // The office is touched exactly when it is the one that opened the workbook.
        QCOMPARE(office.calls.isEmpty(), openedBy != QLatin1String("LibreOffice"));
    }

    // The running-office warning stays the office's, whichever engine reduces.
    void runningApplicationIsTheOffices() {
        FakeEngine office;
        office.userRunning = true;
        auto engine = makeChosenEngine(EngineChoice::Native, std::make_unique<LentEngine>(office),
                                       ooxmlOnly());
        // Even under native, the name comes from the office.
        QCOMPARE(engine->applicationName(), QStringLiteral("LibreOffice"));
        QCOMPARE(engine->attachToRunning()->name(), QStringLiteral("LibreOffice"));
        // Attaching forwards once to the office, which logs attach and never create.
        QCOMPARE(office.calls, QStringList{"attach"});
    }

    void choiceTexts() {
        // Matching trims surrounding spaces and ignores case.
        QCOMPARE(engineChoiceFromText(QStringLiteral("auto")), EngineChoice::Auto);
        QCOMPARE(engineChoiceFromText(QStringLiteral(" Native ")), EngineChoice::Native);
        QCOMPARE(engineChoiceFromText(QStringLiteral("OFFICE")), EngineChoice::Office);
        // An unknown word or an empty text gives no choice at all.
        QCOMPARE(engineChoiceFromText(QStringLiteral("excel")), std::nullopt);
        QCOMPARE(engineChoiceFromText(QString()), std::nullopt);
    }

    // KeepFormats: on for the usual words of yes, off for anything else.
    void switchTexts() {
        // Surrounding spaces and letter case do not matter here either.
        for (const char* on : {"true", " TRUE ", "yes", "On", "1"}) {
            QVERIFY2(switchFromText(QString::fromLatin1(on)), on);
        }
        for (const char* off : {"false", "no", "off", "0", "", "keep", "2"}) {
            QVERIFY2(!switchFromText(QString::fromLatin1(off)), off);
        }
    }

  private:
    // Lives as long as the test object, so the files from initTestCase last through every slot and
    // row.
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestEngineChoice)
#include "tst_enginechoice.moc"
