/*
 * Keeps the title that unnamed prompts show, starting as the product title; shortenTitle drops the
 * last word while the text is over 40 characters, and leaves a title with no space whole.
 */
#include "shell/ApplicationTitle.h"

namespace {
QString& storedTitle() {
    static QString title = QString::fromLatin1(kProductTitle);
    return title;
}
}  // namespace

QString shortenTitle(QString title) {
    while (title.size() > 40) {
        const qsizetype space = title.lastIndexOf(u' ');
        if (space < 0) {
            break;  // nothing left to cut at
        }
        title.truncate(space);
    }
    return title;
}

void SetApplicationTitle() { storedTitle() = shortenTitle(QString::fromLatin1(kProductTitle)); }

QString applicationTitle() { return storedTitle(); }
