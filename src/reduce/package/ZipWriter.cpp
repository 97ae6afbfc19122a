#include "reduce/package/ZipWriter.h"

#include <QFile>

#include "reduce/SpreadsheetAutomation.h"

namespace package {

ZipWriter::ZipWriter(const QString& path) : path_(path) {
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        QFile::remove(path);
        throw AutomationError(QStringLiteral("%1 could not be written: %2").arg(path, text));
    }
}

ZipWriter::~ZipWriter() {
    if (committed_) {
        return;
    }
    zip_discard(zip_);
    QFile::remove(path_);
}

QString ZipWriter::errorText() const { return QString::fromUtf8(zip_strerror(zip_)); }

bool ZipWriter::commit() {
    // A failed close leaves the archive open, for the destructor to discard.
    committed_ = zip_close(zip_) == 0;
    return committed_;
}

}  // namespace package
