/*
 * Reads a folder's entries with std::filesystem and sorts them with NameComesBefore. Its key is
 * the decoded name's code points, each upper-cased.
 */
#include "folders/FolderEntries.h"

#include <QChar>
#include <QFile>
#include <QList>
#include <algorithm>
#include <filesystem>

namespace {

QList<uint> sortKey(const QByteArray& name) {
    // Names are decoded with the file-name encoding, so the key compares characters rather than
    // UTF-8 bytes.
    QList<uint> codes = QFile::decodeName(name).toUcs4();
    for (uint& code : codes) {
        code = QChar::toUpper(code);
    }
    return codes;
}

}  // namespace

bool NameComesBefore(const QByteArray& a, const QByteArray& b) {
    const QList<uint> keyA = sortKey(a);
    const QList<uint> keyB = sortKey(b);
    // Equal keys fall back to the raw bytes, so "A.xls" comes before "a.xls". This keeps the order
    // total, as std::sort needs.
    if (keyA != keyB) {
        return std::lexicographical_compare(keyA.begin(), keyA.end(), keyB.begin(), keyB.end());
    }
    return a < b;
}

std::vector<FolderEntry> ReadFolderEntries(const QByteArray& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    std::vector<FolderEntry> entries;
    fs::directory_iterator it(fs::path(folder.toStdString()), error);
    // increment(error) ends the loop at the first failure and leaves error set for the caller,
    // with the entries gathered so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().native();
        std::error_code kindError;
        // Follows symbolic links; a link that leads nowhere is not a folder.
        const bool isFolder = it->is_directory(kindError) && !kindError;
        entries.push_back({QByteArray::fromStdString(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return NameComesBefore(a.name, b.name);
    });
    return entries;
}
