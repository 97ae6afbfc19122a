#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QTest>
#include <QUrl>

#include "shell/ShellDialogs.h"

// Dialogs for tests: records every call and answers from scripted queues. A plain OK box needs
// no script. A Yes/No question, a folder picker, an open-file dialog or an input prompt without a
// scripted answer fails the running test, as does an answer that does not fit the buttons of the
// box.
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
    struct FileRequest {
        QWidget* owner;
        QString title;
        QString filter;
    };
    struct InputRequest {
        QString prompt;
        QString title;
        QString defaultText;
    };

    QList<Box> boxes;
    QList<FolderRequest> folderRequests;
    QList<QUrl> openedUrls;
    QList<FileRequest> fileRequests;
    QList<InputRequest> inputRequests;

    // Answers for the next message boxes, folder pickers, file dialogs and prompts, in order.
    QQueue<MessageAnswer> answers;
    QQueue<QString> folders;        // empty text: the user cancels
    QQueue<QStringList> fileLists;  // no paths: the user cancels
    QQueue<QString> inputs;         // empty text: the user cancels or enters nothing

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

    QStringList openFileNames(QWidget* owner, const QString& title,
                              const QString& filter) override {
        fileRequests.append({owner, title, filter});
        if (fileLists.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("Unscripted open-file dialog: ") + title),
                         __FILE__, __LINE__);
            return QStringList();
        }
        return fileLists.dequeue();
    }

    QString inputBox(const QString& prompt, const QString& title,
                     const QString& defaultText) override {
        inputRequests.append({prompt, title, defaultText});
        if (inputs.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("Unscripted input prompt: ") + prompt), __FILE__,
                         __LINE__);
            return QString();
        }
        return inputs.dequeue();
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
