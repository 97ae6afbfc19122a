#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// Buttons and icon of a message box; the answer says which button closed it.
enum class MessageButtons { Ok, YesNo };
enum class MessageIcon { None, Exclamation };
enum class MessageAnswer { Ok, Yes, No };

// Every message box, prompt, file or folder dialog and shell request of the program goes
// through this interface, so that tests answer them without a screen and read their texts.
class ShellDialogs {
  public:
    virtual ~ShellDialogs() = default;

    // A modal message box. An empty title means the application title.
    virtual MessageAnswer messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                                     const QString& title = QString()) = 0;

    // The folder picker: folders only, starting in startFolder; empty text when cancelled.
    virtual QString browseForFolder(QWidget* owner, const QString& prompt,
                                    const QString& startFolder) = 0;

    // The open-file dialog with multiple selection, modal to owner, showing the files that match
    // filter (Qt's form, such as "Excel Files (*.xl*)", several joined by ";;", the first one
    // chosen when it opens): the absolute paths of the chosen files,
    // none when cancelled.
    virtual QStringList openFileNames(QWidget* owner, const QString& title,
                                      const QString& filter) = 0;

    // An input prompt proposing defaultText: the text entered, empty when cancelled. An empty
    // title means the application title.
    virtual QString inputBox(const QString& prompt, const QString& title,
                             const QString& defaultText) = 0;

    // Asks the desktop to open a web page or a folder; never waits for it.
    virtual void openUrl(const QUrl& url) = 0;
};
