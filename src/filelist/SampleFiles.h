#pragma once

#include <QString>

class FileList;
class SettingsStore;
class ShellDialogs;

// The key of the recorded sample list.
inline constexpr const char* kSampleKey = "brindled";

// The folder of the sample workbooks beside the program.
QString SampleFolderPath(const QString& programFolder);

// The question asked after loading the samples.
QString sampleFolderQuestionText();

// A small additive cipher over the text's UTF-8 bytes: byte c with key byte k becomes c + k,
// less 255 when that exceeds 255; the key repeats from its first byte. The result holds one
// character per byte, codes 1 to 255. Lets pending events run before each byte. Throws
// DescribedError for an empty key.
QString ScrambleText(const QString& text, const QString& key);

// The reverse of ScrambleText: c - k, plus 255 when that is below 1, over the text's character
// codes (a character above 255 counts as "?"), read back as UTF-8. Every text ScrambleText made
// comes back whole.
QString UnscrambleText(const QString& text, const QString& key);

// Records the full paths of the files in the samples folder, in directory order, joined by "|"
// and scrambled, under "Snapshot"; an empty text when there are none (or no folder), so that the
// next start records again. Throws when the setting cannot be written.
void RecordSampleFiles(const QString& programFolder, SettingsStore& settings);

// Appends each recorded sample that still exists and is not listed yet with exactly the same
// text, in recorded order, then asks whether to open the samples folder; Yes opens it in the
// file manager. The question comes every time, also when nothing was added. A failure ends it at
// that point: rows added stay, and the question is not asked.
void LoadSampleFiles(FileList& list, const QString& programFolder, SettingsStore& settings,
                     ShellDialogs& dialogs);
