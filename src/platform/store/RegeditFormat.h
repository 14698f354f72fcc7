#pragma once

#include "RegistryDocument.h"

#include <QByteArray>
#include <QString>

// The store's file syntax: REGEDIT4 text as registry editors export it, in UTF-8.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Korvane\Dyrafold]
//   "LastPathUsed1"="/home/ann"
//   "DirStyle1"=dword:00000003
//   @="the key's default value"
//
// Inside quotes, "\" and '"' are escaped with a backslash. Line breaks inside a text are
// written as \n and \r, which registry editors do not do but which keeps every value on one
// line; an unknown escape is read as the two characters it consists of. A key is written when
// it has values or no subkeys; its parents exist implicitly. Reading accepts CRLF line ends,
// comments (lines starting with ";", or ";" after a quoted value; they are not written back),
// a UTF-8 byte order mark, dword data of 1 to 8 hex digits, and values of any other type
// ("hex:...", continued on indented lines after a trailing "\"), which are kept verbatim.
//
// A file is damaged when it is not UTF-8 text, when its first line is not REGEDIT4, or when a
// line breaks the structure: a section header without "]", a key outside HKEY_CURRENT_USER, a
// key removal ("[-...]"), a value before any section, an unterminated quote, text after a
// quoted value, or a line that is neither section, value nor comment. An empty file is an
// empty store, not a damaged one. All functions are pure and thread-safe; O(file size).

namespace Regedit {

struct ParseResult {
    RegistryDocument document; // empty when damaged
    bool damaged = false;
    QString problem; // what made it damaged, with the line number
};

ParseResult Parse(const QByteArray& bytes);
QByteArray Format(const RegistryDocument& document);

} // namespace Regedit
