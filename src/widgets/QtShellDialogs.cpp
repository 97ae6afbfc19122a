/*
 * ShellDialogs on top of Qt's standard dialogs. Message boxes and input prompts take the
 * application title when no title is given, and they show CR LF or lone CR as line breaks. Folder
 * and file pickers pass straight to QFileDialog, and URLs go to QDesktopServices.
 */
#include "widgets/QtShellDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "shell/ApplicationTitle.h"

namespace {

// CR LF and lone CR both end a line on screen; the text itself stays as given.
QString onScreen(QString text) {
    // CR LF must be replaced first: if lone CR went first, "a\r\nb" would become "a\n\nb", an
    // extra blank line, instead of "a\nb".
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}

}  // namespace

MessageAnswer QtShellDialogs::messageBox(const QString& text, MessageButtons buttons,
                                         MessageIcon icon, const QString& title) {
    QMessageBox box;
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    box.setText(onScreen(text));
    box.setIcon(icon == MessageIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Yes is the default button, so Enter answers Yes; any exec() result other than Yes is
        // taken as No.
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // The result is ignored: however the box is closed, the answer is Ok.
    box.exec();
    return MessageAnswer::Ok;
}

QString QtShellDialogs::browseForFolder(QWidget* owner, const QString& prompt,
                                        const QString& startFolder) {
    return QFileDialog::getExistingDirectory(owner, prompt, startFolder, QFileDialog::ShowDirsOnly);
}

QStringList QtShellDialogs::openFileNames(QWidget* owner, const QString& title,
                                          const QString& filter) {
    // No start folder: the dialog opens where the platform chooses.
    return QFileDialog::getOpenFileNames(owner, title, QString(), filter);
}

QString QtShellDialogs::inputBox(const QString& prompt, const QString& title,
                                 const QString& defaultText) {
    bool accepted = false;
    // Only the prompt goes through onScreen, not the title. The box has no owner window.
    const QString text =
        QInputDialog::getText(nullptr, title.isEmpty() ? applicationTitle() : title,
                              onScreen(prompt), QLineEdit::Normal, defaultText, &accepted);
    // Cancel gives an empty string even though defaultText was proposed, so a cancel and an
    // accepted empty field look the same to callers.
    return accepted ? text : QString();
}

// QDesktopServices reports success as a bool, which is discarded here.
void QtShellDialogs::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }
