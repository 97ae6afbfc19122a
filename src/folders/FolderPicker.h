#pragma once

#include <QString>

class QWidget;
class ShellDialogs;

// Lets the user choose a folder in the folder picker, modal to owner, with prompt as its title
// and startFolder selected when it opens (an empty or missing one is passed on as it is).
// Returns the chosen folder's absolute path without a trailing "/" (the root is "/"), or empty
// text when the user cancels or the choice is not a local folder.
QString BrowseForFolder(ShellDialogs& dialogs, QWidget* owner, const QString& prompt,
                        const QString& startFolder);
