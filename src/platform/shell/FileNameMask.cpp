#include "FileNameMask.h"

#include <QChar>

namespace {

char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

QList<char32_t> foldedCodePoints(QStringView text) {
    QList<char32_t> out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4())
        out.append(fold(c));
    return out;
}

// The classic wildcard walk: on a mismatch, go back to the last "*" and let it swallow one
// more character. Linear for a single "*", never exponential.
bool wildcardMatch(const QList<char32_t>& mask, const QList<char32_t>& name) {
    qsizetype m = 0, n = 0;
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

} // namespace

FileNameMask::FileNameMask(const QString& filter) {
    const QStringList parts = filter.split(u';');
    for (const QString& part : parts) {
        const QString mask = part.trimmed();
        if (mask.isEmpty())
            continue;
        if (mask == u"*" || mask == u"*.*") {
            masks_.clear(); // one mask that takes everything makes the others moot
            return;
        }
        masks_.append(foldedCodePoints(mask));
    }
}

bool FileNameMask::matches(QStringView name) const {
    if (masks_.isEmpty())
        return true;
    const QList<char32_t> folded = foldedCodePoints(name);
    for (const QList<char32_t>& mask : masks_)
        if (wildcardMatch(mask, folded))
            return true;
    return false;
}
