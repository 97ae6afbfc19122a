/*
 * Turns the quillmarsh-reduce argument list into CommandLineOptions, or into a usage error, and
 * supplies the help text and the wording of that error. Three tables drive parseCommandLine: flags
 * without a value, options with a value that an apply callback checks and stores, and short names
 * that map to long ones. Options marked perFile are recorded again in perFileOptions, so a worker
 * process can be handed them. Parsing stops at the first error. A lone "-", any word without a
 * leading dash, and everything after "--" are kept in order as file arguments.
 */
#include "cli/CommandLineOptions.h"

#include <functional>
#include <map>
#include <optional>

namespace {

// An option without a value.
struct Flag {
    // Stores the flag's effect in the options; it cannot fail.
    std::function<void(CommandLineOptions&)> set;
    // Whether the flag is also appended to perFileOptions, exactly as it was typed.
    bool perFile = false;
};

// An option with a value takes it as "--name value" or "--name=value".
struct ValueOption {
    // What the option needs, worded for the "%1 needs %2" error, for example "--jobs needs a
    // number".
    QString name;
    // An empty string means the value was accepted and stored.
    std::function<QString(CommandLineOptions&, const QString&)> apply;  // returns an error
    bool perFile = false;
};

// toInt refuses "4x" and "", and the check below refuses "0" and negatives, so "4" sets jobs to 4
// and "0" leaves jobs at 1 and returns an error.
QString parseJobs(CommandLineOptions& options, const QString& value) {
    bool ok = false;
    const int jobs = value.toInt(&ok);
    if (!ok || jobs < 1) {
        return QStringLiteral("--jobs needs a whole number of at least 1, not \"%1\"").arg(value);
    }
    options.jobs = jobs;
    return {};
}

QString parseEngine(CommandLineOptions& options, const QString& value) {
    // An empty optional means the text names no known choice. This differs from the window
    // program, which falls back to Auto; here it is a usage error.
    const auto choice = engineChoiceFromText(value);
    if (!choice) {
        return QStringLiteral("--engine takes native, office or auto, not \"%1\"").arg(value);
    }
    options.engine.choice = *choice;
    return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments) {
    ParsedCommandLine parsed;
    CommandLineOptions& options = parsed.options;
    // The first --extension replaces the default list (xl*, ods) and later ones append to it. The
    // lambda captures this by reference, which holds only because the table is used inside this
    // call.
    bool extensionGiven = false;

    // Options that shape the work on each file are marked perFile: a worker process that
    // reduces one of the files is given them too.
    const std::map<QString, ValueOption> valueOptions = {
        {QStringLiteral("--output-folder"),
         {QStringLiteral("a folder"),
          [](CommandLineOptions& o, const QString& v) {
              o.outputFolder = v;
              return QString();
          },
          true}},
        {QStringLiteral("--jobs"), {QStringLiteral("a number"), parseJobs}},
        {QStringLiteral("--engine"), {QStringLiteral("native, office or auto"), parseEngine, true}},
        {QStringLiteral("--extension"),
         {QStringLiteral("an extension"),
          [&extensionGiven](CommandLineOptions& o, const QString& v) {
              // ".xlsx" is taken as written by habit: the dot belongs to the name, not the
              // extension.
              const QString extension = v.startsWith(u'.') ? v.mid(1) : v;
              if (extension.isEmpty()) {
                  return QStringLiteral("--extension needs an extension such as xlsx or *");
              }
              if (!extensionGiven) {
                  o.extensions.clear();
                  extensionGiven = true;
              }
              o.extensions.append(extension);
              return QString();
          }}},
    };
    // The short forms of the options used most, as "-o DIR" or "-oDIR".
    const std::map<QString, QString> shortNames = {
        {QStringLiteral("-o"), QStringLiteral("--output-folder")},
        {QStringLiteral("-j"), QStringLiteral("--jobs")},
    };
    const std::map<QString, Flag> flags = {
        {QStringLiteral("--json"), {[](CommandLineOptions& o) { o.json = true; }}},
        {QStringLiteral("--recursive"), {[](CommandLineOptions& o) { o.recursive = true; }}},
        {QStringLiteral("-r"), {[](CommandLineOptions& o) { o.recursive = true; }}},
        {QStringLiteral("--check"), {[](CommandLineOptions& o) { o.check = true; }, true}},
        {QStringLiteral("--keep-formats"),
         {[](CommandLineOptions& o) { o.engine.keepFormats = true; }, true}},
        {QStringLiteral("--help"), {[](CommandLineOptions& o) { o.help = true; }}},
        {QStringLiteral("-h"), {[](CommandLineOptions& o) { o.help = true; }}},
        {QStringLiteral("--version"), {[](CommandLineOptions& o) { o.version = true; }}},
    };

    // Set by "--"; from then on even "-x" counts as a file.
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || argument == QLatin1String("-") || !argument.startsWith(u'-')) {
            options.arguments.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Flags match only whole words, so "--json=1" falls through to the value lookup and is
        // reported as an unknown option.
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            flag->second.set(options);
            if (flag->second.perFile) {
                options.perFileOptions.append(argument);
            }
            continue;
        }
        // "--name=value", or a short name with its value attached ("-j4").
        QString name = argument;
        std::optional<QString> attached;
        // Only the first two characters are looked up. "-j4" gives name "-j" and attached "4". A
        // bare "-j" has nothing attached and takes the next argument. "-r" and "-h" never get here
        // because the flag table matched them first.
        const auto shortName = shortNames.find(argument.left(2));
        if (shortName != shortNames.end()) {
            name = shortName->first;
            if (argument.size() > 2) {
                attached = argument.mid(2);
            }
        } else if (const qsizetype equals = argument.indexOf(u'='); equals >= 0) {
            name = argument.left(equals);
            attached = argument.mid(equals + 1);
        }
        // Short names resolve to their long form here, so the value table and perFileOptions see
        // only long names.
        const QString longName = shortName != shortNames.end() ? shortName->second : name;
        const auto option = valueOptions.find(longName);
        if (option == valueOptions.end()) {
            parsed.error = QStringLiteral("unknown option %1").arg(argument);
            return parsed;
        }
        QString value;
        if (attached) {
            value = *attached;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            // The error uses the name as typed, so a trailing "-o" reads "-o needs a folder".
            parsed.error = QStringLiteral("%1 needs %2").arg(name, option->second.name);
            return parsed;
        }
        parsed.error = option->second.apply(options, value);
        if (!parsed.error.isEmpty()) {
            return parsed;
        }
        // Name and value are stored as two entries in long form. For example, "-oout" records
        // "--output-folder" and "out".
        if (option->second.perFile) {
            options.perFileOptions << longName << value;
        }
    }
    // --help and --version need no files. Any other run without one is a usage error, even though
    // all the options were valid.
    if (!options.help && !options.version && options.arguments.isEmpty()) {
        parsed.error = QStringLiteral("no files given");
    }
    return parsed;
}

QString commandLineUsage() {
    return QStringLiteral(
        "Usage: quillmarsh-reduce [OPTION...] FILE|FOLDER...\n"
        "Cuts every sheet of each workbook down to the cells that hold something and saves the\n"
        "result as NAME-reduced.EXT in the output folder. The source files are never written.\n"
        "\n"
        "Options:\n"
        "  -o, --output-folder DIR\n"
        "                       save the reduced copies in DIR (default: the current folder)\n"
        "  -j, --jobs N         reduce up to N workbooks at once, each in its own office\n"
        "                       (default 1); the lines still come in the order given\n"
        "  --json               print one JSON object per file and a summary object\n"
        "  -r, --recursive      take the workbooks of every FOLDER's whole tree, skipping\n"
        "                       names that start with ~ and hidden files\n"
        "  --extension EXT      search folders for *.EXT (repeat for several; * for every\n"
        "                       file; default: xl* and ods)\n"
        "  --engine WHO         who reads and cuts the workbooks: native (in-process, for\n"
        "                       xlsx, xlsm, xltx, xltm, xls, xlt, ods and ots), office\n"
        "                       (LibreOffice, every format) or auto (the default: native\n"
        "                       for those formats where it can take the file, the office\n"
        "                       for the rest)\n"
        "  --keep-formats       leave the cell formats and named styles as they are; by\n"
        "                       default the native engine removes those no kept cell uses\n"
        "                       and merges identical cell formats (xlsx, xlsm, xltx, xltm)\n"
        "  --check              report what a reduction would cut and save; write nothing\n"
        "  -h, --help           print this text\n"
        "      --version        print the version\n"
        "  --                   end of options: what follows are files\n"
        "\n"
        "Output: one line per file, in the order given, as soon as it and those before it\n"
        "are done:\n"
        "  source<TAB>size before<TAB>size after<TAB>saved path (or error: description)\n"
        "then \"N reduced, M failed\". With --check the last field tells what would be saved\n"
        "and cut on each sheet. On a terminal, standard error shows which file is at work.\n"
        "No result replaces one of the files given or an earlier file's result: such a file\n"
        "is reported as an error and not reduced.\n"
        "Names are escaped as `ls -b` shows them, in every format: \\\\ for a backslash, \\t\n"
        "for TAB, \\n for newline, and \\ooo (octal) for each byte of other control\n"
        "characters and of names that are not valid UTF-8.\n"
        "Interrupted, it ends with \"interrupted: R reduced, F failed, N not started\".\n"
        "Exit status: 0 all done, 1 some failed, 2 usage error, 128+N ended by signal N.\n");
}

// The reason is inserted as given. The caller escapes it first, since it can hold a typed
// argument.
QString usageErrorText(const QString& reason) {
    return QStringLiteral(
               "quillmarsh-reduce: %1\nTry 'quillmarsh-reduce --help' for more information.\n")
        .arg(reason);
}
