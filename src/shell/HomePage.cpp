#include "shell/HomePage.h"

#include <QRandomGenerator>
#include <QUrl>

#include "shell/ShellDialogs.h"

int SystemRandomNumbers::oneToHundred() {
    return static_cast<int>(QRandomGenerator::system()->bounded(1, 101));
}

void OpenHomePageOccasionally(ShellDialogs& dialogs, RandomNumbers& random) {
    if (random.oneToHundred() == kHomePageNumber) {
        dialogs.openUrl(QUrl(QString::fromLatin1(kHomePageAddress)));
    }
}
