#include "reduce/package/ZipArchive.h"

#include <QFile>
#include <QSet>

#include "reduce/package/ChunkPipe.h"
#include "reduce/package/PackageErrors.h"
#include "shell/TerminationSignals.h"

namespace package {

namespace {

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

}  // namespace

ZipArchive::ZipArchive(const QString& path) : path_(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw PackageNotTaken(
            QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    }
    const QByteArray head = file.read(4);
    file.close();
    // Only a file that starts as a zip is a package; whatever else it is (a compound file
    // holding an encrypted workbook, an old binary workbook under a new name) is the office's.
    if (head != QByteArrayLiteral("PK\x03\x04")) {
        throw PackageNotTaken(QStringLiteral("%1 is not a zip package.").arg(path));
    }
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip_) {
        // libzip finds a name held twice while reading the directory.
        const QString why = code == ZIP_ER_EXISTS ? QStringLiteral("it holds one part name twice")
                                                  : zipErrorText(code);
        throw PackageDamaged(QStringLiteral("The workbook package is damaged: %1.").arg(why));
    }
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    count_ = n < 0 ? 0 : static_cast<std::uint64_t>(n);
    QSet<QString> seen;
    for (std::uint64_t i = 0; i < count_; ++i) {
        const QString name = QString::fromUtf8(rawName(i));
        const QString folded = name.toLower();
        if (seen.contains(folded)) {
            // The name is taken before the archive goes: nothing may read it afterwards.
            zip_discard(zip_);
            zip_ = nullptr;
            throw PackageDamaged(QStringLiteral("The workbook package is damaged: it holds "
                                                "the part %1 twice.")
                                     .arg(name));
        }
        seen.insert(folded);
    }
}

ZipArchive::~ZipArchive() {
    if (zip_) {
        zip_discard(zip_);
    }
}

QByteArray ZipArchive::rawName(std::uint64_t index) const {
    const char* name = zip_get_name(zip_, index, ZIP_FL_ENC_RAW);
    return name ? QByteArray(name) : QByteArray();
}

std::optional<std::uint64_t> ZipArchive::find(const QString& partName) const {
    const QByteArray name = partName.toUtf8();
    zip_int64_t index = zip_name_locate(zip_, name.constData(), ZIP_FL_ENC_RAW);
    if (index < 0) {
        index = zip_name_locate(zip_, name.constData(), ZIP_FL_ENC_RAW | ZIP_FL_NOCASE);
    }
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(index);
}

zip_stat_t ZipArchive::stat(std::uint64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) < 0) {
        throw PackageDamaged(QStringLiteral("The workbook package is damaged: %1.")
                                 .arg(QString::fromUtf8(zip_strerror(zip_))));
    }
    return st;
}

namespace {

// Small pieces: the parser takes each as soon as it is there, and memory stays low.
constexpr std::size_t kAheadPiece = std::size_t{256} << 10;

}  // namespace

EntryReader::EntryReader(const ZipArchive& archive, std::uint64_t index, std::uint64_t bound,
                         bool readAhead)
    : name_(QString::fromUtf8(archive.rawName(index))), bound_(bound) {
    const zip_stat_t st = archive.stat(index);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        throw PackageNotTaken(QStringLiteral("The part %1 is encrypted.").arg(name_));
    }
    if ((st.valid & ZIP_STAT_SIZE) && st.size > bound_) {
        throw PackageDamaged(QStringLiteral("The part %1 would inflate to %2 bytes, more than "
                                            "a workbook part may hold (%3 bytes).")
                                 .arg(name_)
                                 .arg(st.size)
                                 .arg(bound_));
    }
    file_ = zip_fopen_index(archive.handle(), index, 0);
    if (!file_) {
        throw PackageDamaged(QStringLiteral("The part %1 cannot be read: %2.")
                                 .arg(name_, QString::fromUtf8(zip_strerror(archive.handle()))));
    }
    // A stored entry is only copied: no work worth a thread.
    if (readAhead && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE) {
        ahead_ = std::make_unique<ChunkPipe>(
            [this](char* data, std::size_t size) { return inflate(data, size); }, kAheadPiece);
    }
}

EntryReader::~EntryReader() {
    ahead_.reset();  // its thread reads the file: stopped before the file goes
    if (file_) {
        zip_fclose(file_);
    }
}

std::size_t EntryReader::read(char* data, std::size_t size) {
    return ahead_ ? ahead_->read(data, size) : inflate(data, size);
}

std::size_t EntryReader::inflate(char* data, std::size_t size) {
    // A large sheet streams for a long while: a program asked to end abandons it here, piece
    // by piece, instead of finishing work that nobody will see.
    if (pendingTerminationSignal() != 0) {
        throw AutomationError(
            QStringLiteral("The work was stopped: the program was asked to end."));
    }
    const zip_int64_t n = zip_fread(file_, data, size);
    if (n < 0) {
        throw PackageDamaged(QStringLiteral("The part %1 is damaged: %2.")
                                 .arg(name_, QString::fromUtf8(zip_file_strerror(file_))));
    }
    total_ += static_cast<std::uint64_t>(n);
    if (total_ > bound_) {
        throw PackageDamaged(QStringLiteral("The part %1 inflates to more than a workbook part "
                                            "may hold (%2 bytes).")
                                 .arg(name_)
                                 .arg(bound_));
    }
    return static_cast<std::size_t>(n);
}

}  // namespace package
