#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// The place of this program's windows among those of the copies of the program that run at the
// same time, so that a second start does not open its windows exactly on top of the first's.
// Each running copy holds a numbered lock file in folder and takes the lowest free number; a
// number held by a copy that has ended is free again.
class WindowSlot {
  public:
    static constexpr int kSlots = 16;

    // Takes the lowest free number; 0 when every number is held or the folder is unusable.
    explicit WindowSlot(const QString& folder);
    ~WindowSlot();
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;

    int number() const { return number_; }

    // Gives the number up now; for a program that ends without running its destructors.
    void release();

  private:
    int number_ = 0;
    std::unique_ptr<QLockFile> lock_;
};

// The lock file of one number in folder.
QString windowSlotFile(const QString& folder, int number);

// Where the lock files live: the user's runtime folder, or the system's temporary folder where
// the session has none.
QString windowSlotFolder();
