/*
 * Every file without an error is protected before any destination is chosen, so each destination
 * is checked against all sources, including those listed after it. Destinations are then claimed
 * in list order: the first file to claim one keeps it, and a later one gets an error and an empty
 * destination.
 */
#include "cli/ResultPlan.h"

#include <QHash>

#include "reduce/SavedName.h"
#include "shell/DescribedError.h"
#include "shell/ProtectedFiles.h"

void planResults(QList<SourceFile>& files, const QString& outputFolder, ProtectedFiles& sources) {
    for (const SourceFile& file : std::as_const(files)) {
        if (file.error.isEmpty()) {
            sources.add(file.path);
        }
    }
    QHash<QString, QString> resultOf;  // destination -> the file whose copy it is
    for (SourceFile& file : files) {
        if (!file.error.isEmpty()) {
            continue;
        }
        try {
            file.destination = outputFolder + u'/' + savedNameFor(file.path);
        } catch (const std::exception& e) {
            file.error = describe(e);
            continue;
        }
        if (const auto earlier = resultOf.constFind(file.destination); earlier != resultOf.cend()) {
            file.error = QStringLiteral("%1 would replace the reduced copy of %2")
                             .arg(file.destination, *earlier);
            file.destination.clear();
        } else if (sources.holdsEntry(file.destination)) {
            file.error =
                QStringLiteral("%1 would replace one of the files to reduce").arg(file.destination);
            file.destination.clear();
        } else {
            resultOf.insert(file.destination, file.source);
        }
    }
}
