/*
 * Both functions split the text after the last "/" at its last ".". For "/data/a.b/report.v2.xlsx"
 * the name is "report.v2.xlsx" with its last dot at 9, giving "report.v2-reduced.xlsx" and "xlsx".
 */
#include "reduce/SavedName.h"

#include <QStringList>
#include <utility>

#include "shell/DescribedError.h"

namespace {

// The file's own name and where its last "." lies; throws for a name without one.
std::pair<QString, qsizetype> nameAndLastDot(const QString& sourcePath) {
    // Only "/" separates folders. With none, lastIndexOf gives -1, so the whole path is the name;
    // a dot in a folder name never counts.
    const QString fileName = sourcePath.mid(sourcePath.lastIndexOf(u'/') + 1);
    const qsizetype lastDot = fileName.lastIndexOf(u'.');
    if (lastDot < 0) {
        throw DescribedError(QStringLiteral("The file name \"%1\" has no extension, so it has no "
                                            "saved name.")
                                 .arg(fileName));
    }
    return {fileName, lastDot};
}

}  // namespace

QString savedNameFor(const QString& sourcePath) {
    const auto [fileName, lastDot] = nameAndLastDot(sourcePath);
    // A leading dot still counts: ".xlsx" becomes "-reduced.xlsx". A trailing dot gives an empty
    // extension.
    return fileName.left(lastDot) + QLatin1String("-reduced.") + fileName.mid(lastDot + 1);
}

QString sourceExtension(const QString& sourcePath) {
    const auto [fileName, lastDot] = nameAndLastDot(sourcePath);
    return fileName.mid(lastDot + 1);
}
