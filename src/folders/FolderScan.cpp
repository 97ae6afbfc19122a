#include "folders/FolderScan.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "folders/FileAttributes.h"
#include "folders/FolderEntries.h"
#include "folders/UnsafeNames.h"
#include "shell/DescribedError.h"
#include "shell/ErrorReport.h"
#include "shell/ErrorTags.h"
#include "shell/SharedUtilities.h"

namespace {

// Folders marked hidden and system (with or without a link) are never entered. Linux sets no
// system bit, so in practice no folder is left out for this.
constexpr int kHiddenSystemFolder = kAttributeDirectory | kAttributeSystem | kAttributeHidden;
constexpr int kHiddenSystemLink = kHiddenSystemFolder | kAttributeReparsePoint;

// A folder that could not be read, with the errno value that says why.
class FolderFailure : public DescribedError {
  public:
    FolderFailure(int code, const QString& path)
        : DescribedError(QString::fromLocal8Bit(std::strerror(code)) + QLatin1String(": ") + path),
          code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

using FolderId = std::pair<dev_t, ino_t>;

struct Scan {
    ShellDialogs& dialogs;
    std::set<FolderId> entered;  // by device and inode: several paths can lead to one folder
};

void yieldToEventLoop() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
}

FolderId folderId(const QString& folder) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        throw FolderFailure(errno, folder);
    }
    return {st.st_dev, st.st_ino};
}

bool isRoot(const QString& folder) {
    struct stat root {};
    struct stat st {};
    return ::stat("/", &root) == 0 && ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
           st.st_dev == root.st_dev && st.st_ino == root.st_ino;
}

bool isHiddenSystem(const QString& folder) {
    int error = 0;
    const int value = FileAttributeValue(folder, &error);
    if (value < 0) {
        throw FolderFailure(error, folder);
    }
    return value == kHiddenSystemFolder || value == kHiddenSystemLink;
}

// Windows reports access denied (70) and path not found (76) here; both mean the folder
// cannot be part of the scan.
bool dropsFolder(int code) {
    return code == EACCES || code == EPERM || code == ENOENT || code == ENOTDIR;
}

bool isTakenName(const QByteArray& name) {
    return name.size() <= NAME_MAX && !HasUnsafeChars(name) && name != "." && name != "..";
}

// Appends the immediate subfolders of folder to found; throws when listing fails, after
// appending those read before the failure.
void listSubfolders(const QString& folder, QStringList& found) {
    std::error_code error;
    const std::vector<FolderEntry> entries = ReadFolderEntries(QFile::encodeName(folder), error);
    for (const FolderEntry& entry : entries) {
        yieldToEventLoop();
        if (entry.isFolder && isTakenName(entry.name)) {
            found.append(folder + QFile::decodeName(entry.name) + u'/');
        }
    }
    if (error) {
        throw FolderFailure(error.value(), folder);
    }
}

void scanLevel(Scan& scan, QStringList& folders, bool recurse) {
    StepRunner run(scan.dialogs, errortag::kAddFolderScan);
    QStringList found;
    // Until the first folder is listed, failures go to the error report box; from then on a
    // failure ends the work on the folder at hand, and the scan goes on with the next one.
    bool listing = false;

    const QStringList level = folders;  // entries may be removed from folders on the way
    for (const QString& folder : level) {
        try {
            if (!IsFolder(folder)) {
                continue;
            }
            if (QFile::encodeName(folder).size() >= PATH_MAX) {
                continue;
            }
            std::optional<FolderId> id;
            if (listing) {
                id = folderId(folder);
            } else {
                run.step(112, [&] { id = folderId(folder); });
            }
            yieldToEventLoop();
            const auto entered = [&] { return !isHiddenSystem(folder) || isRoot(folder); };
            if (!(listing ? entered() : run.test(116, entered))) {
                continue;
            }
            if (id && !scan.entered.insert(*id).second) {
                continue;
            }
            listing = true;
            listSubfolders(folder, found);
        } catch (const FolderFailure& failure) {
            if (dropsFolder(failure.code())) {
                const qsizetype at = folders.indexOf(folder);
                if (at >= 0) {
                    folders.removeAt(at);
                }
            }
        } catch (const std::exception&) {
            // Any other failure ends the work on this folder only.
        }
    }

    if (recurse && !found.isEmpty()) {
        scanLevel(scan, found, true);
    }

    for (const QString& entry : std::as_const(found)) {
        if (!IsFolder(entry)) {
            continue;
        }
        yieldToEventLoop();
        if (run.test(158, [&] { return !isHiddenSystem(entry) || isRoot(entry); })) {
            run.step(160, [&] { folders.append(entry); });
        }
    }
}

}  // namespace

void GetSubDirectories2016(ShellDialogs& dialogs, QStringList& folders, bool recurse) {
    Scan scan{dialogs, {}};
    scanLevel(scan, folders, recurse);
}
