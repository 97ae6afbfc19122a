#pragma once

#include <QString>
#include <QStringList>

#include "reduce/EngineChoice.h"

// What a quillmarsh-reduce command line asks for.
struct CommandLineOptions {
    // Where the reduced copies go, as given; empty for the current folder.
    QString outputFolder;
    // How many workbooks are reduced at once, each in its own office.
    int jobs = 1;
    // One JSON object per line instead of the tab-separated lines.
    bool json = false;
    // Folders among the arguments stand for the workbooks of their whole tree.
    bool recursive = false;
    // The extensions a folder tree is searched for, each as "*." + extension.
    QStringList extensions = {QStringLiteral("xl*"), QStringLiteral("ods")};
    // Only measure what a reduction would cut and save; write nothing.
    bool check = false;
    // Who reads and cuts the workbooks (--engine), and whether the cell formats and named styles
    // stay as they are (--keep-formats).
    EngineSettings engine;
    // --help: print the usage and do nothing else.
    bool help = false;
    // --version: print the version and do nothing else.
    bool version = false;
    // Files and folders, in the order given.
    QStringList arguments;
    // The options that shape the work on each file, as they were given, for a worker process
    // that reduces one of the files.
    QStringList perFileOptions;
};

// The parsed command line, or the reason it is not one (a usage error).
struct ParsedCommandLine {
    CommandLineOptions options;
    QString error;
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The --help text: every option.
QString commandLineUsage();

// The two lines a usage error prints on standard error: the reason, then where to read more.
QString usageErrorText(const QString& reason);
