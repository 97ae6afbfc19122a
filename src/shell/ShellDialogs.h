#pragma once

#include <QString>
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

    // Asks the desktop to open a web page or a folder; never waits for it.
    virtual void openUrl(const QUrl& url) = 0;
};
