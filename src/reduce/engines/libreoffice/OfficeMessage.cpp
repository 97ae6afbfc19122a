/*
 * Turns raw office error text into a message fit for a user. Type-detection and save failures get
 * fixed sentences, and the save sentence takes its reason from the "Class:" word in the text. Any
 * other text loses source locations, URLs, hexadecimal codes and qualified names. Stray
 * punctuation is then trimmed from both ends. Text that ends up with no real word becomes a
 * generic message.
 */
#include "reduce/engines/libreoffice/OfficeMessage.h"

#include <QRegularExpression>

namespace {

// The class of an office I/O error code, in words.
QString reasonForClass(const QString& errorClass) {
    // The first exact match wins, and an unknown class falls through to the generic phrase below.
    static const QList<std::pair<QString, QString>> reasons = {
        {QStringLiteral("Write"), QStringLiteral("the file could not be written")},
        {QStringLiteral("Read"), QStringLiteral("the file could not be read")},
        {QStringLiteral("Parameter"), QStringLiteral("this format cannot be written")},
        {QStringLiteral("NotExists"), QStringLiteral("the file or its folder does not exist")},
        {QStringLiteral("Access"), QStringLiteral("access was denied")},
        {QStringLiteral("Format"), QStringLiteral("the file's format is not understood")},
        {QStringLiteral("Abort"), QStringLiteral("the operation was cancelled")},
        {QStringLiteral("General"), QStringLiteral("a general input/output error occurred")},
    };
    for (const auto& [name, reason] : reasons) {
        if (errorClass == name) {
            return reason;
        }
    }
    return QStringLiteral("an input/output error occurred");
}

}  // namespace

QString plainOfficeMessage(const QString& raw) {
    // Captures the word that follows "Class:", allowing for spaces after the colon.
    static const QRegularExpression errorClass(QStringLiteral("Class:\\s*(\\w+)"));
    // Checked before the save case, so text containing both markers reports detection.
    if (raw.contains(QLatin1String("type detection failed"))) {
        return QStringLiteral("LibreOffice does not recognise the file as a workbook.");
    }
    if (raw.contains(QLatin1String("impl_store"))) {
        const auto m = errorClass.match(raw);
        return QStringLiteral("LibreOffice could not save the workbook: %1.")
            .arg(m.hasMatch() ? reasonForClass(m.captured(1))
                              : QStringLiteral("an input/output error occurred"));
    }
    QString text = raw;
    // The source-location pattern with "at" runs before the bare one, so the word "at" is removed
    // as well. Hex codes take any parenthesised text that follows them.
    static const QList<QRegularExpression> noise = {
        QRegularExpression(QStringLiteral("\\s*\\bat\\s+\\S+\\.(?:cxx|hxx|cpp|hpp|h|c):\\d+")),
        QRegularExpression(QStringLiteral("\\S+\\.(?:cxx|hxx|cpp|hpp):\\d+")),
        QRegularExpression(
            QStringLiteral("<?\\b(?:file|vnd\\.sun\\.star\\.\\w+|private):/*[^\\s>]*>?")),
        QRegularExpression(QStringLiteral("\\b0x[0-9A-Fa-f]+(?:\\([^)]*\\))?")),
        QRegularExpression(QStringLiteral("\\b[A-Za-z_]\\w*(?:::[A-Za-z_~]\\w*)+(?:\\(\\))?")),
    };
    for (const QRegularExpression& re : noise) {
        text.replace(re, QString());
    }
    // Collapses the runs of whitespace that the removals leave behind.
    text = text.simplified();
    // The trailing set has no full stop, so a sentence's final period is kept.
    static const QRegularExpression leftovers(QStringLiteral("^[\\s:;,.\"'-]+|[\\s:;,\"'-]+$"));
    text.replace(leftovers, QString());
    // For example, "0x1F at foo.cxx:12" is stripped to nothing, no run of three letters is left,
    // and the generic message is returned.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    if (!word.match(text).hasMatch()) {
        return QStringLiteral("LibreOffice reported an error.");
    }
    return text;
}
