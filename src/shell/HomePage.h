#pragma once

#include <QUrl>

class ShellDialogs;

// The number drawn at start-up that decides whether the home page opens.
inline constexpr int kHomePageNumber = 7;

// Whole numbers for the occasional home page; tests draw the numbers they need.
class RandomNumbers {
  public:
    virtual ~RandomNumbers() = default;

    // A whole number from 1 to 100, each equally likely.
    virtual int oneToHundred() = 0;
};

// Draws from the system's generator, which seeds itself.
class SystemRandomNumbers : public RandomNumbers {
  public:
    int oneToHundred() override;
};

// The home page: the address the build was given, or else the user guide in the resource
// folder. Empty when there is neither, so that a missing guide is never opened.
QUrl homePageUrl(const QString& resourceFolder);

// Draws a number from 1 to 100 and, when it is 7, asks the desktop to open the home page (when
// there is one). Never waits for the browser.
void OpenHomePageOccasionally(ShellDialogs& dialogs, RandomNumbers& random, const QUrl& homePage);
