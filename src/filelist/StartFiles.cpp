/*
 * Turns command-line arguments into absolute local paths. A plain argument is resolved against the
 * current folder. A file URI with no host, or with "localhost", becomes its local path. Any other
 * URI, and a file URI that yields no local path, goes to refused unchanged. Empty arguments are
 * dropped without a trace.
 */
#include "filelist/StartFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

// "scheme://": a URI rather than a path. A path may hold a colon, but not a scheme before "//".
bool looksLikeUri(const QString& argument) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(argument).hasMatch();
}

}  // namespace

StartFiles startFilesFrom(const QStringList& arguments, const QString& currentFolder) {
    StartFiles files;
    const QDir current(currentFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) {
            continue;
        }
        QString path = argument;
        if (looksLikeUri(argument)) {
            QUrl url(argument);
            if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 ||
                !(url.host().isEmpty() ||
                  url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)) {
                files.refused.append(argument);
                continue;
            }
            // The "localhost" host is cleared first, so toLocalFile gives "/x" and not
            // "//localhost/x".
            url.setHost(QString());
            path = url.toLocalFile();
            if (path.isEmpty()) {
                files.refused.append(argument);
                continue;
            }
        }
        // A relative or untidy path is made absolute against the current folder: "a/../b.xls" from
        // "/home/u" becomes "/home/u/b.xls".
        files.paths.append(QDir::cleanPath(current.absoluteFilePath(path)));
    }
    return files;
}
