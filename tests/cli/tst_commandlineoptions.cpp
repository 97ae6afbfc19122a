// Reading quillmarsh-reduce's command line, and its --help.

#include <QRegularExpression>
#include <QTest>

#include "cli/CommandLineOptions.h"

// Table-driven tests of parseCommandLine, usageErrorText and commandLineUsage. Each slot ending in
// _data fills rows that the slot of the same name without the suffix runs, and QTEST compares a
// field with the column of the given name in the current row.
class TestCommandLineOptions : public QObject {
    Q_OBJECT

  private slots:
    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<QStringList>("files");
        // perFile holds the options that the parser passes on to workers, in command-line order
        // and with each value as an item of its own. The rows show --check, --output-folder,
        // --engine and --keep-formats here, but never --jobs, --json, --recursive or --extension.
        QTest::addColumn<QStringList>("perFile");

        // When no --extension is given, the extensions are these two and jobs is 1; a single
        // --extension replaces both defaults rather than adding to them.
        const QStringList defaults{"xl*", "ods"};
        QTest::newRow("files only")
            << QStringList{"a.xls", "b.ods"} << 1 << false << false << false << defaults
            << QString() << QStringList{"a.xls", "b.ods"} << QStringList{};
        // Only --check and "--output-folder out" reach perFile here; the other options set fields
        // on the parent alone.
        QTest::newRow("everything, values apart")
            << QStringList{"--jobs",      "4",    "--json",          "--recursive", "--check",
                           "--extension", "xlsx", "--output-folder", "out",         "data"}
            << 4 << true << true << true << QStringList{"xlsx"} << QStringLiteral("out")
            << QStringList{"data"} << QStringList{"--check", "--output-folder", "out"};
        // "--output-folder=o u t" reaches workers split as "--output-folder", "o u t", and the
        // spaces in the value are kept. Repeated --extension values collect in order, so "xlsx" is
        // followed by "*".
        QTest::newRow("values after =, repeated extension, -r")
            << QStringList{"--jobs=2",    "-r", "--extension=xlsx",
                           "--extension", "*",  "--output-folder=o u t",
                           "d1",          "d2"}
            << 2 << false << true << false << QStringList{"xlsx", "*"} << QStringLiteral("o u t")
            << QStringList{"d1", "d2"} << QStringList{"--output-folder", "o u t"};
        // The leading dot is dropped and the case is kept: ".xlsx" becomes "xlsx" and ".ODS"
        // becomes "ODS".
        QTest::newRow("an extension written with its dot")
            << QStringList{"--extension", ".xlsx", "--extension=.ODS", "d"} << 1 << false << false
            << false << QStringList{"xlsx", "ODS"} << QString() << QStringList{"d"}
            << QStringList{};
        // After "--", both "--jobs" and "-r.xlsx" are taken as file names, so jobs stays at 1 and
        // recursive stays false.
        QTest::newRow("-- ends the options")
            << QStringList{"--json", "--", "--jobs", "-r.xlsx"} << 1 << true << false << false
            << defaults << QString() << QStringList{"--jobs", "-r.xlsx"} << QStringList{};
        // The short forms, with the value apart or attached; workers get the long names.
        QTest::newRow("-o and -j apart")
            << QStringList{"-o", "small", "-j", "3", "a.xls"} << 3 << false << false << false
            << defaults << QStringLiteral("small") << QStringList{"a.xls"}
            << QStringList{"--output-folder", "small"};
        // An attached value is the rest of the argument: "-j4" gives 4 and "-o/tmp/out dir" gives
        // "/tmp/out dir".
        QTest::newRow("-o and -j attached")
            << QStringList{"-j4", "-o/tmp/out dir", "a.xls"} << 4 << false << false << false
            << defaults << QStringLiteral("/tmp/out dir") << QStringList{"a.xls"}
            << QStringList{"--output-folder", "/tmp/out dir"};
        // The argument after -o is its value even when it begins with dashes, so json stays false.
        QTest::newRow("a folder that looks like an option after -o")
            << QStringList{"-o", "--json", "a.xls"} << 1 << false << false << false << defaults
            << QStringLiteral("--json") << QStringList{"a.xls"}
            << QStringList{"--output-folder", "--json"};
        // Options are still read after a file name, and "--engine=native" is passed on as two
        // items.
        QTest::newRow("options after files")
            << QStringList{"a.xls", "--jobs", "3", "--engine=native"} << 3 << false << false
            << false << defaults << QString() << QStringList{"a.xls"}
            << QStringList{"--engine", "native"};
    }
    void options() {
        QFETCH(QStringList, arguments);
        const ParsedCommandLine parsed = parseCommandLine(arguments);
        // The error is compared first, so a failed parse reports its message instead of a string
        // of field mismatches.
        QCOMPARE(parsed.error, QString());
        const CommandLineOptions& o = parsed.options;
        QTEST(o.jobs, "jobs");
        QTEST(o.json, "json");
        QTEST(o.recursive, "recursive");
        QTEST(o.check, "check");
        QTEST(o.extensions, "extensions");
        QTEST(o.outputFolder, "outputFolder");
        // o.arguments holds the file and folder names, with every option and option value removed.
        QTEST(o.arguments, "files");
        QTEST(o.perFileOptions, "perFile");
        QVERIFY(!o.help);
    }

    // --engine and --keep-formats reach the engine together, and a worker is given both.
    void engineSettings() {
        // Without options, the engine is Auto and keepFormats is false.
        const ParsedCommandLine plain = parseCommandLine({QStringLiteral("a.xlsx")});
        QCOMPARE(plain.options.engine.choice, EngineChoice::Auto);
        QVERIFY(!plain.options.engine.keepFormats);
        const ParsedCommandLine kept =
            parseCommandLine({QStringLiteral("--keep-formats"), QStringLiteral("--engine=native"),
                              QStringLiteral("a.xlsx")});
        QCOMPARE(kept.error, QString());
        QCOMPARE(kept.options.engine.choice, EngineChoice::Native);
        QVERIFY(kept.options.engine.keepFormats);
        // The order in perFileOptions follows the command line: --keep-formats was given before
        // --engine, so it comes first.
        QCOMPARE(kept.options.perFileOptions,
                 (QStringList{"--keep-formats", "--engine", "native"}));
    }

    // Each row expects the exact message. "jobs missing" and "folder missing" put the option last,
    // so no argument is left to be its value.
    void errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << QStringLiteral("no files given");
        QTest::newRow("options only") << QStringList{"--json"} << QStringLiteral("no files given");
        QTest::newRow("unknown") << QStringList{"--fast", "a.xls"}
                                 << QStringLiteral("unknown option --fast");
        // Zero is rejected just as a word is; the value is quoted in the message as it was typed.
        QTest::newRow("jobs zero")
            << QStringList{"--jobs", "0", "a.xls"}
            << QStringLiteral("--jobs needs a whole number of at least 1, not \"0\"");
        QTest::newRow("jobs word") << QStringList{"--jobs=many", "a.xls"}
                                   << QStringLiteral(
                                          "--jobs needs a whole number of at least 1, not "
                                          "\"many\"");
        QTest::newRow("jobs missing")
            << QStringList{"a.xls", "--jobs"} << QStringLiteral("--jobs needs a number");
        QTest::newRow("folder missing") << QStringList{"a.xls", "--output-folder"}
                                        << QStringLiteral("--output-folder needs a folder");
        // An empty value after "=" and a dot alone give the same message.
        QTest::newRow("empty extension")
            << QStringList{"--extension=", "d"}
            << QStringLiteral("--extension needs an extension such as xlsx or *");
        QTest::newRow("a dot alone")
            << QStringList{"--extension", ".", "d"}
            << QStringLiteral("--extension needs an extension such as xlsx or *");
        // A missing value for -o is reported with the short name, while a bad -j value is reported
        // with the long name --jobs.
        QTest::newRow("-o missing")
            << QStringList{"a.xls", "-o"} << QStringLiteral("-o needs a folder");
        QTest::newRow("-j zero") << QStringList{"-j0", "a.xls"}
                                 << QStringLiteral(
                                        "--jobs needs a whole number of at least 1, not \"0\"");
        QTest::newRow("unknown short option")
            << QStringList{"-x", "a.xls"} << QStringLiteral("unknown option -x");
        QTest::newRow("-v is not --version")
            << QStringList{"-v"} << QStringLiteral("unknown option -v");
        // A flag that is given "=value" is not split. The whole argument is reported as an unknown
        // option.
        QTest::newRow("value on a flag")
            << QStringList{"--json=yes", "a.xls"} << QStringLiteral("unknown option --json=yes");
    }
    void errors() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QCOMPARE(parseCommandLine(arguments).error, error);
    }

    // Each of these arguments parses alone with no error, so the "no files given" check does not
    // apply to help or version.
    void helpAndVersionNeedNoFiles_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::newRow("--help") << "--help" << true << false;
        QTest::newRow("-h") << "-h" << true << false;
        QTest::newRow("--version") << "--version" << false << true;
    }
    void helpAndVersionNeedNoFiles() {
        QFETCH(QString, argument);
        const ParsedCommandLine parsed = parseCommandLine({argument});
        QCOMPARE(parsed.error, QString());
        QTEST(parsed.options.help, "help");
        QTEST(parsed.options.version, "version");
    }

    // GNU's form: the reason on one line, then where to read more; never the whole help.
    void usageErrorIsTwoLines() {
        // The program name prefixes the reason, and both lines end with a newline.
        QCOMPARE(usageErrorText(QStringLiteral("unknown option --fast")),
                 QStringLiteral("quillmarsh-reduce: unknown option --fast\n"
                                "Try 'quillmarsh-reduce --help' for more information.\n"));
    }

    // Every option the parser takes is in --help, and --help names no other.
    void helpListsEveryOption() {
        const QString usage = commandLineUsage();
        // These are the options the parser accepts. The list includes "--" and the short forms -o,
        // -j, -r and -h; there is no short form for --version.
        const QStringList taken{
            "--output-folder", "-o",      "--jobs", "-j", "--json", "--recursive", "-r",
            "--extension",     "--check", "--help", "-h", "--",     "--engine",    "--version",
            "--keep-formats"};
        QStringList listed;
        // The pattern reads lines that begin with two spaces. For example, "  -o, --output-folder
        // DIR" yields "-o" and "--output-folder", and six spaces then "--json" yields only
        // "--json". Because [\w-]* may be empty, a bare "--" is also caught.
        const QRegularExpression option(QStringLiteral("^  (-\\w)?(?:, |    )?(--[\\w-]*)?"),
                                        QRegularExpression::MultilineOption);
        for (const auto& match : option.globalMatch(usage)) {
            for (int group : {1, 2}) {
                // A help line that does not begin with a dash after its two spaces matches with
                // both groups empty and adds nothing.
                if (!match.captured(group).isEmpty()) {
                    listed << match.captured(group);
                }
            }
        }
        QStringList expected = taken;
        expected.sort();
        // After sorting, the order of the help text does not matter, but an option listed twice
        // still makes the comparison fail.
        listed.sort();
        QCOMPARE(listed, expected);
    }
};

// Runs every private slot, and every row of the data slots, with no application object.
QTEST_APPLESS_MAIN(TestCommandLineOptions)
#include "tst_commandlineoptions.moc"
