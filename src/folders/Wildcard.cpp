#include "folders/Wildcard.h"

#include <QChar>
#include <QList>

namespace {

QList<uint> upperCodes(const QString& text) {
    QList<uint> codes = text.toUcs4();
    for (uint& code : codes) {
        code = QChar::toUpper(code);
    }
    return codes;
}

}  // namespace

bool MatchesWildcard(const QString& name, const QString& pattern) {
    if (pattern == QLatin1String("*.*")) {
        return true;
    }
    const QList<uint> text = upperCodes(name);
    const QList<uint> mask = upperCodes(pattern);

    // Greedy scan that returns to the last "*" on a mismatch: linear in practice, never
    // exponential, since only the most recent star can need to take more characters.
    qsizetype t = 0;
    qsizetype m = 0;
    qsizetype star = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == uint('*')) {
            star = m++;
            starText = t;
        } else if (m < mask.size() && (mask[m] == uint('?') || mask[m] == text[t])) {
            ++m;
            ++t;
        } else if (star >= 0) {
            m = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == uint('*')) {
        ++m;
    }
    return m == mask.size();
}
