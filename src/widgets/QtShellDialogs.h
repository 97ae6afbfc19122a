/*
 * The ShellDialogs that reaches real Qt dialogs; tests can supply another subclass in its place.
 */
#pragma once

#include "shell/ShellDialogs.h"

// The real dialogs: Qt message boxes, file dialogs and the desktop services.
class QtShellDialogs : public ShellDialogs {
  public:
    // Default arguments bind to the static type, so this repeats the base's empty title.
    MessageAnswer messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                             const QString& title = QString()) override;
    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& startFolder) override;
    QStringList openFileNames(QWidget* owner, const QString& title, const QString& filter) override;
    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override;
    void openUrl(const QUrl& url) override;
};
