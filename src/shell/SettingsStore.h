#pragma once

#include <QString>

// The user's choices kept between runs.
enum class Setting {
    Extension,      // extension filter for adding a whole folder
    LastFolder,     // folder last chosen for adding a whole folder
    LastFolderDot,  // folder last chosen for the output folder
    OutputFolder,   // output folder of the results window
    Snapshot,       // scrambled list of the sample files recorded at the first start
    Engine,         // who reduces the workbooks: "auto", "native" or "office"
    KeepFormats,    // "true": cell formats and named styles stay as they are
};

// The per-user settings: text values in the INI file "Tallowick" of the user's configuration
// folder, group "Quillmarsh". Every write reaches the file at once, so nothing waits for the
// program's end; every read sees what any copy of the program wrote last.
class SettingsStore {
  public:
    // The value of the key, or its default when the key is absent. Never creates the key. The
    // default of OutputFolder is the desktop folder, which throws DescribedError when it cannot
    // be resolved.
    QString read(Setting key) const;

    // The value of the key, or the given default when the key is absent.
    QString read(Setting key, const QString& defaultValue) const;

    // Creates or replaces the key and writes the file. Throws DescribedError when it cannot.
    void write(Setting key, const QString& value);

    // True when the key is present, also with an empty value.
    bool contains(Setting key) const;

    // The file the settings live in.
    QString fileName() const;

    // The key's name in the file, such as "Output Folder".
    static QString keyName(Setting key);

    // The key's default value.
    static QString defaultValue(Setting key);
};
