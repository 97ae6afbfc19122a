/*
 * Implements the shell's dialogs with Qt widgets: modal message boxes, a folder chooser, and
 * opening an address with the desktop's default handler.
 */
#include "shell/QtShellDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "shell/ApplicationTitle.h"

MessageAnswer QtShellDialogs::messageBox(const QString& text, MessageButtons buttons,
                                         MessageIcon icon, const QString& title) {
    QMessageBox box;
    // An empty title falls back to the application's own title.
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // CR LF and lone CR both end a line on screen; the text itself stays as given.
    QString shown = text;
    // CR LF is replaced first, so that it becomes one line break rather than two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    box.setText(shown);
    box.setIcon(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Any result other than Yes, including closing the box some other way, counts as No.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

QString QtShellDialogs::browseForFolder(QWidget* owner, const QString& prompt,
                                        const QString& startFolder) {
    return QFileDialog::getExistingDirectory(owner, prompt, startFolder,
                                             QFileDialog::ShowDirsOnly);
}

void QtShellDialogs::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
