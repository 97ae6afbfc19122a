#pragma once

#include <QTextStream>

#include "shell/ShellDialogs.h"

// The shell's dialogs for a program without windows: message boxes (the error report of a
// folder scan, for instance) are written to a text stream, and every question gets the answer
// of a cancelled dialog.
class ConsoleDialogs : public ShellDialogs {
  public:
    explicit ConsoleDialogs(QTextStream& err) : err_(err) {}

    MessageAnswer messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                             const QString& title) override;
    QString browseForFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(QWidget*, const QString&, const QString&) override { return {}; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void openUrl(const QUrl&) override {}

  private:
    QTextStream& err_;
};
