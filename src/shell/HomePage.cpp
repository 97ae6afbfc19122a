/*
 * Picks the home page address and opens it on about one start in a hundred, drawing the number
 * through RandomNumbers so that tests can choose it.
 */
#include "shell/HomePage.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include "shell/ProductSettings.h"
#include "shell/ShellDialogs.h"

int SystemRandomNumbers::oneToHundred() {
    // The upper limit of bounded is exclusive, so 101 gives 1 to 100.
    return static_cast<int>(QRandomGenerator::system()->bounded(1, 101));
}

QUrl homePageUrl(const QString& resourceFolder) {
    const QString configured = QString::fromUtf8(kHomePageSetting);
    if (!configured.isEmpty()) {
        return QUrl(configured);
    }
    const QString guide = resourceFolder + u'/' + QLatin1String(kGuideFile);
    return QFileInfo(guide).isFile() ? QUrl::fromLocalFile(guide) : QUrl();
}

void OpenHomePageOccasionally(ShellDialogs& dialogs, RandomNumbers& random, const QUrl& homePage) {
    if (random.oneToHundred() == kHomePageNumber && !homePage.isEmpty()) {
        dialogs.openUrl(homePage);
    }
}
