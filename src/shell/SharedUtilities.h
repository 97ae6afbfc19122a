#pragma once

#include <QString>
#include <QStringList>
#include <concepts>

// Small file and path routines that several windows share. Paths use "/" as separator.

// True when the path names an existing file or folder; false on any error (absent, empty,
// malformed, no access, a dangling link).
bool FileExists(const QString& path);

// True when the path names an existing folder; false otherwise and on any error.
bool IsFolder(const QString& path);

// The text after the last "/": the whole text when it has none, empty when it ends in "/".
// Only the text is examined.
QString FileNameOnly(const QString& path);

// Collapses doubled separators, scanning once from left to right (so "///" becomes "//").
// Any run of leading separators becomes the single root "/".
QString NormalizeBackslashes(const QString& path);

// Removes the one file named by the path (wildcard characters in it are ordinary characters)
// after letting the event loop run once. Never fails: when removing does not work, the file is
// made writable and removed once more, and any failure is ignored.
void DeleteWorkingFile(const QString& path);

// Makes the file writable and removes it. Throws DescribedError when it cannot be removed.
void ForceDeleteFile(const QString& path);

// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop) followed by "/"; the home folder
// when that folder does not exist. Throws DescribedError when neither can be resolved.
QString GetDesktopFolder();

// Anything whose items can be counted and read as text, such as a list view adapter.
template <typename List>
concept TextList = requires(const List& list, int i) {
    { list.count() } -> std::convertible_to<int>;
    { list.text(i) } -> std::convertible_to<QString>;
};

// True when an item's text equals the given text exactly (case-sensitive). Every item is read,
// also after a match, so a failure reading any of them reaches the caller.
template <TextList List>
bool ListContainsText(const List& list, const QString& text) {
    bool found = false;
    const int n = list.count();
    for (int i = 0; i < n; ++i) {
        if (QString(list.text(i)) == text) {
            found = true;
        }
    }
    return found;
}

bool ListContainsText(const QStringList& items, const QString& text);
