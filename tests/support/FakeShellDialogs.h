#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QTest>
#include <QUrl>

#include "shell/ShellDialogs.h"

// Dialogs for tests: records every call and answers from scripted queues. A plain OK box needs
// no script. A Yes/No question or a folder picker without a scripted answer fails the running
// test, as does an answer that does not fit the buttons of the box.
class FakeShellDialogs : public ShellDialogs {
  public:
    struct Box {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
        QString title;
    };
    struct FolderRequest {
        QWidget* owner;
        QString prompt;
        QString startFolder;
    };

    QList<Box> boxes;
    QList<FolderRequest> folderRequests;
    QList<QUrl> openedUrls;

    // Answers for the next message boxes and folder pickers, in order.
    QQueue<MessageAnswer> answers;
    QQueue<QString> folders;  // empty text: the user cancels

    MessageAnswer messageBox(const QString& text, MessageButtons buttons, MessageIcon icon,
                             const QString& title = QString()) override {
        boxes.append({text, buttons, icon, title});
        if (answers.isEmpty()) {
            if (buttons == MessageButtons::YesNo) {
                QTest::qFail(qPrintable(QStringLiteral("Unscripted Yes/No box: ") + text), __FILE__,
                             __LINE__);
                return MessageAnswer::No;
            }
            return MessageAnswer::Ok;
        }
        const MessageAnswer answer = answers.dequeue();
        const bool fits = buttons == MessageButtons::YesNo ? answer != MessageAnswer::Ok
                                                           : answer == MessageAnswer::Ok;
        if (!fits) {
            QTest::qFail(
                qPrintable(QStringLiteral("Scripted answer does not fit the box: ") + text),
                __FILE__, __LINE__);
        }
        return answer;
    }

    QString browseForFolder(QWidget* owner, const QString& prompt,
                            const QString& startFolder) override {
        folderRequests.append({owner, prompt, startFolder});
        if (folders.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("Unscripted folder picker: ") + prompt),
                         __FILE__, __LINE__);
            return QString();
        }
        return folders.dequeue();
    }

    void openUrl(const QUrl& url) override { openedUrls.append(url); }

    // The texts of all boxes shown so far.
    QStringList boxTexts() const {
        QStringList texts;
        for (const Box& box : boxes) {
            texts.append(box.text);
        }
        return texts;
    }
};
