#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The file filter of a list: one mask or several separated by ";" ("*.jpg;*.png"), each
// matched like a shell wildcard: "*" any run of characters, "?" exactly one, letters
// without regard to case. Every other character, "[" and "]" included, stands for itself.
// Spaces around a mask are ignored. Empty text, "*" and "*.*" (alone or among others) match
// every name.
//
// Cheap to copy; matching is pure and thread-safe (the lister matches on its worker thread).
// Matching costs O(name × mask) at worst, O(name) for the usual "*.ext".
class FileNameMask {
public:
    FileNameMask() = default; // matches everything
    explicit FileNameMask(const QString& filter);

    bool matchesEverything() const { return masks_.isEmpty(); }
    // name is the decoded file name (invalid UTF-8 shown as U+FFFD).
    bool matches(QStringView name) const;

private:
    QList<QList<char32_t>> masks_; // case-folded code points
};
