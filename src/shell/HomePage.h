#pragma once

class ShellDialogs;

// The maker's home page, opened in the browser at about one start in a hundred.
inline constexpr const char* kHomePageAddress = "https://quillmarsh.example/";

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

// Draws a number from 1 to 100 and, when it is 7, asks the desktop to open the home page. Never
// waits for the browser.
void OpenHomePageOccasionally(ShellDialogs& dialogs, RandomNumbers& random);
