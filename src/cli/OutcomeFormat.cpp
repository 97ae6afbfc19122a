/*
 * Turns the outcome of a file, or of a whole run, into what the command line prints: a
 * tab-separated text line, notes for standard error, a closing summary line, or one compact JSON
 * object per line, which outcomeFromJsonLine reads back into a FileOutcome. escapeOutcomeTexts
 * runs once on a fresh outcome, so every later line carries the names as shown. Unknown sizes (-1)
 * are written as JSON null and read back as -1. For a failed outcome the after-size, the
 * after-counts, grew and grew_because are written as null, whatever the fields hold.
 */
#include "cli/OutcomeFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "reduce/EscapedName.h"
#include "reduce/FileSize.h"

namespace {

// Sizes and counts are written as JSON integers; -1 (unknown) as null.
QJsonValue bytesValue(qint64 bytes) { return bytes < 0 ? QJsonValue() : QJsonValue(bytes); }

// Empty text is written as null, and toString() on a null value reads back as an empty string, so
// the field round-trips.
QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// What the copy saved: negative when it grew; nullopt when a size is unknown.
std::optional<qint64> bytesSaved(qint64 before, qint64 after) {
    // For example, 1000 before and 1200 after gives -200; a size of -1 on either side gives
    // nullopt.
    if (before < 0 || after < 0) return std::nullopt;
    return before - after;
}

// Seconds with millisecond precision: enough for a log, and stable to compare.
double roundedSeconds(double seconds) { return qRound64(seconds * 1000.0) / 1000.0; }

QString jsonLine(const QJsonObject& object) {
    // Compact output has no line breaks, so each object stays on one line of the stream; toJson
    // yields UTF-8.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// "sheet "Name"", or "sheet N" when the name is unknown.
QString sheetLabel(const SheetOutcome& cut) {
    return cut.name.isEmpty() ? QStringLiteral("sheet %1").arg(cut.sheet)
                              : QStringLiteral("sheet \"%1\"").arg(cut.name);
}

// {"cell_formats":…,"named_styles":…}, or null when not counted.
QJsonValue countsValue(const std::optional<FormatCounts>& counts) {
    if (!counts) return QJsonValue();
    return QJsonObject{{QStringLiteral("cell_formats"), counts->cellFormats},
                       {QStringLiteral("named_styles"), counts->namedStyles}};
}

std::optional<FormatCounts> countsFrom(const QJsonValue& value) {
    // Anything but an object, such as the null written for uncounted formats, reads back as
    // nullopt; a missing key inside the object reads as 0.
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    return FormatCounts{o.value(QStringLiteral("cell_formats")).toInt(),
                        o.value(QStringLiteral("named_styles")).toInt()};
}

// "cell formats 60000 to 12, named styles 4000 to 3"; empty when they were not counted.
QString formatsText(const FileOutcome& outcome) {
    // Both sides are needed; a count on one side alone prints nothing.
    if (!outcome.formatsBefore || !outcome.formatsAfter) return {};
    return QStringLiteral("cell formats %1 to %2, named styles %3 to %4")
        .arg(outcome.formatsBefore->cellFormats)
        .arg(outcome.formatsAfter->cellFormats)
        .arg(outcome.formatsBefore->namedStyles)
        .arg(outcome.formatsAfter->namedStyles);
}

QString checkText(const FileOutcome& outcome) {
    QStringList sheets;
    for (const SheetOutcome& cut : outcome.sheets) {
        sheets << QStringLiteral("%1: %2 rows, %3 columns")
                      .arg(sheetLabel(cut))
                      .arg(cut.rowsCut)
                      .arg(cut.columnsCut);
    }
    // An unknown size counts as 0 saved, and anything up to 1 byte, or a copy that grew, is
    // reported as "would save nothing": 1000 before and 1200 after gives -200, so "nothing".
    const qint64 saved = bytesSaved(outcome.bytesBefore, outcome.bytesAfter).value_or(0);
    QString text = QStringLiteral("would save %1")
                       .arg(saved > 1 ? FormatFileSize(saved) : QStringLiteral("nothing"));
    if (!sheets.isEmpty()) {
        // The per-sheet cuts follow in brackets, joined by "; ", as in (sheet "A": 10 rows, 2
        // columns; sheet 2: 0 rows, 0 columns).
        text += QStringLiteral(" (") + sheets.join(QStringLiteral("; ")) + u')';
    }
    if (const QString formats = formatsText(outcome); !formats.isEmpty()) {
        text += QStringLiteral("; ") + formats;
    }
    return text;
}

}  // namespace

void escapeOutcomeTexts(FileOutcome& outcome) {
    // Each of these texts is overwritten with its escaped form; the engine name is not among them.
    for (QString* text : {&outcome.source, &outcome.output, &outcome.error, &outcome.formatNote,
                          &outcome.formatsLeft, &outcome.grewBecause}) {
        *text = escapedName(*text);
    }
    for (SheetOutcome& cut : outcome.sheets) {
        cut.name = escapedName(cut.name);
        cut.leftUncut = escapedName(cut.leftUncut);
    }
}

QStringList fileNotes(const FileOutcome& outcome) {
    QStringList messages;
    // The format note and the formats-left reason are dropped for a failed file, but sheets left
    // uncut are listed even then.
    if (!outcome.formatNote.isEmpty() && !outcome.failed()) {
        messages << outcome.source + QStringLiteral(": ") + outcome.formatNote;
    }
    for (const SheetOutcome& cut : outcome.sheets) {
        if (!cut.leftUncut.isEmpty()) {
            messages << QStringLiteral("%1: sheet \"%2\" was left as it is: %3")
                            .arg(outcome.source, cut.name, cut.leftUncut);
        }
    }
    if (!outcome.formatsLeft.isEmpty() && !outcome.failed()) {
        messages << QStringLiteral("%1: the cell formats were left as they are: %2")
                        .arg(outcome.source, outcome.formatsLeft);
    }
    // grew() is false for a failure, so an empty output here means a check, and the wording turns
    // to what would be.
    if (outcome.grew()) {
        const QString because = outcome.grewBecause.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (%1)").arg(outcome.grewBecause);
        messages << (outcome.output.isEmpty()
                         ? QStringLiteral("%1: the reduced copy would be larger than its source%2")
                               .arg(outcome.source, because)
                         : QStringLiteral("%1 is larger than its source%2")
                               .arg(outcome.output, because));
    }
    return messages;
}

QString outcomeTextLine(const FileOutcome& outcome, bool check) {
    QString last;
    // A failure wins over a check: its last field is the error.
    if (outcome.failed()) {
        last = QStringLiteral("error: ") + outcome.error;
    } else if (check) {
        last = checkText(outcome);
    } else {
        last = outcome.output;
    }
    // The after-size field is left empty for a failure, which keeps four tab-separated fields in
    // every case.
    return outcome.source + u'\t' + FormatFileSize(outcome.bytesBefore) + u'\t' +
           (outcome.failed() ? QString() : FormatFileSize(outcome.bytesAfter)) + u'\t' + last;
}

QString summaryTextLine(const RunSummary& summary) {
    // For example, 4 succeeded and 1 failed in a reduction give "4 reduced, 1 failed"; interrupted
    // with 2 not started, "interrupted: 4 reduced, 1 failed, 2 not started".
    QString line = QStringLiteral("%1 %2, %3 failed")
                       .arg(summary.succeeded)
                       .arg(summary.check ? QStringLiteral("checked") : QStringLiteral("reduced"))
                       .arg(summary.failed);
    if (summary.interruptedBy != 0) {
        line = QStringLiteral("interrupted: ") + line +
               QStringLiteral(", %1 not started").arg(summary.notStarted);
    }
    return line;
}

QString outcomeJsonLine(const FileOutcome& outcome) {
    QJsonArray sheets;
    for (const SheetOutcome& cut : outcome.sheets) {
        sheets.append(QJsonObject{{QStringLiteral("sheet"), cut.sheet},
                                  {QStringLiteral("name"), cut.name},
                                  {QStringLiteral("rows_cut"), cut.rowsCut},
                                  {QStringLiteral("columns_cut"), cut.columnsCut},
                                  {QStringLiteral("left_uncut"), textOrNull(cut.leftUncut)}});
    }
    const bool failed = outcome.failed();
    const std::optional<qint64> saved = bytesSaved(outcome.bytesBefore, outcome.bytesAfter);
    // A copy that grew saved a negative number of bytes: that is what the summary adds up too.
    const QJsonValue savedValue = failed || !saved ? QJsonValue() : QJsonValue(*saved);
    // bytes_before and formats_before are kept even for a failure; seconds is rounded to
    // milliseconds.
    return jsonLine(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("file")},
        {QStringLiteral("source"), outcome.source},
        {QStringLiteral("output"), textOrNull(outcome.output)},
        {QStringLiteral("bytes_before"), bytesValue(outcome.bytesBefore)},
        {QStringLiteral("bytes_after"), bytesValue(failed ? -1 : outcome.bytesAfter)},
        {QStringLiteral("bytes_saved"), savedValue},
        {QStringLiteral("seconds"), roundedSeconds(outcome.seconds)},
        {QStringLiteral("engine"), textOrNull(outcome.engine)},
        {QStringLiteral("sheets"), sheets},
        {QStringLiteral("format_note"), textOrNull(outcome.formatNote)},
        {QStringLiteral("formats_before"), countsValue(outcome.formatsBefore)},
        {QStringLiteral("formats_after"),
         countsValue(failed ? std::nullopt : outcome.formatsAfter)},
        {QStringLiteral("formats_left"), textOrNull(outcome.formatsLeft)},
        {QStringLiteral("grew"), failed ? QJsonValue() : QJsonValue(outcome.grew())},
        {QStringLiteral("grew_because"), textOrNull(failed ? QString() : outcome.grewBecause)},
        {QStringLiteral("error"), textOrNull(outcome.error)},
    });
}

QString summaryJsonLine(const RunSummary& summary) {
    // The count's key is "checked" or "reduced" by the run's kind, interrupted is written as true
    // or false, and bytes_saved is the difference of the sums, so it is negative when copies grew
    // more in all than others shrank.
    return jsonLine(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("summary")},
        {QStringLiteral("files"), summary.files},
        {summary.check ? QStringLiteral("checked") : QStringLiteral("reduced"), summary.succeeded},
        {QStringLiteral("failed"), summary.failed},
        {QStringLiteral("not_started"), summary.notStarted},
        {QStringLiteral("interrupted"), summary.interruptedBy != 0},
        {QStringLiteral("bytes_before"), summary.bytesBefore},
        {QStringLiteral("bytes_after"), summary.bytesAfter},
        {QStringLiteral("bytes_saved"), summary.bytesBefore - summary.bytesAfter},
        {QStringLiteral("seconds"), roundedSeconds(summary.seconds)},
    });
}

bool outcomeFromJsonLine(const QByteArray& line, FileOutcome& outcome) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // On a parse error the document's object is empty, so the type check rejects it too; only
    // objects whose type is "file" are taken, so a summary line gives false.
    const QJsonObject object = document.object();
    if (parseError.error != QJsonParseError::NoError ||
        object.value(QStringLiteral("type")).toString() != QLatin1String("file")) {
        return false;
    }
    // A null size reads as -1, and so does a missing key or a value that is not an integer,
    // through toInteger's default.
    auto bytes = [&](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isNull() ? qint64(-1) : value.toInteger(-1);
    };
    // Null texts read back as empty strings, matching the fields before they were written.
    outcome.source = object.value(QStringLiteral("source")).toString();
    outcome.output = object.value(QStringLiteral("output")).toString();
    outcome.bytesBefore = bytes("bytes_before");
    outcome.bytesAfter = bytes("bytes_after");
    outcome.seconds = object.value(QStringLiteral("seconds")).toDouble();
    outcome.engine = object.value(QStringLiteral("engine")).toString();
    outcome.error = object.value(QStringLiteral("error")).toString();
    outcome.formatNote = object.value(QStringLiteral("format_note")).toString();
    outcome.formatsBefore = countsFrom(object.value(QStringLiteral("formats_before")));
    outcome.formatsAfter = countsFrom(object.value(QStringLiteral("formats_after")));
    outcome.formatsLeft = object.value(QStringLiteral("formats_left")).toString();
    // grew is not read back: grew() recomputes it from the sizes and the error, and a failed
    // line's null bytes_after reads as -1, so it stays false.
    outcome.grewBecause = object.value(QStringLiteral("grew_because")).toString();
    // Cleared first, so an outcome reused across lines holds only this line's sheets.
    outcome.sheets.clear();
    for (const QJsonValue& value : object.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject sheet = value.toObject();
        // A sheet entry that lacks a key reads 0 or an empty string for it.
        outcome.sheets.append(SheetOutcome{sheet.value(QStringLiteral("sheet")).toInt(),
                                           sheet.value(QStringLiteral("name")).toString(),
                                           sheet.value(QStringLiteral("rows_cut")).toInt(),
                                           sheet.value(QStringLiteral("columns_cut")).toInt(),
                                           sheet.value(QStringLiteral("left_uncut")).toString()});
    }
    return true;
}
