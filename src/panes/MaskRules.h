#pragma once

#include <QString>

inline const QString kAllFilesMask = QStringLiteral("*.*");

// A valid mask: at least three characters, "*" then "." first ("*.*", "*.jpg", "*.t?t").
inline bool IsValidMask(const QString& text) {
    return text.size() >= 3 && text.at(0) == u'*' && text.at(1) == u'.';
}

// The text with the letters A to Z lower-cased and every other character as it was.
inline QString LowerCaseAsciiLetters(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}
