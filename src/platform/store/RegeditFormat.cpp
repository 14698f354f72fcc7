/*
 * Converts between REGEDIT4 text and a RegistryDocument. Parse checks the bytes, decodes them,
 * splits them into lines and gives these to Parser, which handles one key or value at a time and
 * adds values to the key opened last. Any structural error is thrown as ParseError from the depth
 * where it is found and turned into a damaged result in Parse. Format goes the other way; Escaped
 * and ReadQuoted must stay inverses of each other for texts to survive a round trip.
 */
#include "RegeditFormat.h"

#include <QStringDecoder>

namespace Regedit {
namespace {

const QString kHeader = QStringLiteral("REGEDIT4");
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

// Thrown by Parser::fail and caught in Parse, so it does not reach callers.
struct ParseError {
    QString problem;
};

// Line breaks must not stay raw, because Parse splits the file at line feeds before it looks at
// quotes.
QString Escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

qsizetype SkipSpaces(const QString& line, qsizetype pos) {
    while (pos < line.size() && (line[pos] == QLatin1Char(' ') || line[pos] == QLatin1Char('\t')))
        ++pos;
    return pos;
}

// Reads the quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(const QString& line, qsizetype& pos, QString& text) {
    text.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c != QLatin1Char('\\')) {
            text += c;
            continue;
        }
        // A backslash at the end of the line escapes nothing, so the text counts as unterminated.
        if (++pos == line.size())
            return false;
        const QChar e = line[pos];
        // Any other escape keeps its backslash: "C:\temp" reads as C:\temp, is written back as
        // "C:\\temp" and then reads the same.
        if (e == QLatin1Char('\\') || e == QLatin1Char('"'))
            text += e;
        else if (e == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else
            text += QLatin1Char('\\') + e;
    }
    return false;
}

// A blank line does not count, even when it holds spaces, so it ends a continued value.
bool IsContinuation(const QString& line) {
    return (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) &&
           !line.trimmed().isEmpty();
}

// "dword:00000010" gives 16. On false the caller keeps the data verbatim, as with the nine digits
// of "dword:123456789"; value may have been changed by then.
bool ReadDword(const QString& data, quint32& value) {
    static const QString prefix = QStringLiteral("dword:");
    if (!data.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString digits = data.mid(prefix.size()).trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    value = digits.toUInt(&ok, 16);
    // toUInt also takes a sign or "0x"; only bare hex digits are dword data.
    for (const QChar c : digits)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return false;
    return ok;
}

// Good for one run, which moves the document out. It keeps a reference to the lines, so they must
// outlive it.
class Parser {
public:
    explicit Parser(const QStringList& lines)
        : lines_(lines) {}

    RegistryDocument run() {
        qsizetype i = 0;
        while (i < lines_.size() && lines_[i].trimmed().isEmpty())
            ++i;
        // Nothing but blank lines is an empty document, and no header is asked for.
        if (i == lines_.size())
            return std::move(document_);
        if (lines_[i].trimmed() != kHeader)
            fail(i, QStringLiteral("no REGEDIT4 header"));
        for (++i; i < lines_.size(); ++i) {
            const QString line = lines_[i].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('[')))
                section(i, line);
            else if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))
                i = value(i);
            else
                fail(i, QStringLiteral("a line that is neither key nor value"));
        }
        return std::move(document_);
    }

private:
    [[noreturn]] static void fail(qsizetype index, const QString& what) {
        // The index counts from 0, the message from 1.
        throw ParseError{QStringLiteral("line %1: %2").arg(index + 1).arg(what)};
    }

    void section(qsizetype index, const QString& line) {
        if (!line.endsWith(QLatin1Char(']')))
            fail(index, QStringLiteral("a key without \"]\""));
        const QString name = line.mid(1, line.size() - 2);
        if (name.startsWith(QLatin1Char('-')))
            fail(index, QStringLiteral("a key removal"));
        // The root must be the whole name or be followed by a backslash, so HKEY_CURRENT_USERS is
        // refused. HKEY_CURRENT_USER\Software\X becomes the path Software\X, and the root itself
        // the empty path.
        const bool isRoot = name.compare(kRoot, Qt::CaseInsensitive) == 0;
        if (!isRoot && !(name.startsWith(kRoot, Qt::CaseInsensitive) &&
                         name.mid(kRoot.size(), 1) == QLatin1String("\\")))
            fail(index, QStringLiteral("a key outside %1").arg(kRoot));
        current_ = document_.createKey(isRoot ? QString() : name.mid(kRoot.size() + 1));
    }

    // Returns the index of the value's last line.
    qsizetype value(qsizetype index) {
        if (!current_)
            fail(index, QStringLiteral("a value outside any key"));
        const QString line = lines_[index].trimmed();
        RegistryValue value;
        qsizetype pos = 0;
        // "@" leaves the name empty, which stands for the key's default value; Format writes an
        // empty name as "@" again.
        if (line[pos] == QLatin1Char('@'))
            ++pos;
        else if (!ReadQuoted(line, pos, value.name))
            fail(index, QStringLiteral("an unterminated value name"));
        pos = SkipSpaces(line, pos);
        if (pos == line.size() || line[pos] != QLatin1Char('='))
            fail(index, QStringLiteral("a value without \"=\""));
        pos = SkipSpaces(line, pos + 1);
        QString data = line.mid(pos);
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!ReadQuoted(data, end, value.text))
                fail(index, QStringLiteral("an unterminated text"));
            const QString rest = data.mid(end).trimmed();
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';')))
                fail(index, QStringLiteral("text after a quoted value"));
            value.kind = RegistryValue::Kind::String;
        } else if (ReadDword(data, value.dword)) {
            value.kind = RegistryValue::Kind::Dword;
        } else {
            value.kind = RegistryValue::Kind::Other;
            // Editors continue long data on indented lines after a trailing backslash.
            QString last = data;
            while (last.trimmed().endsWith(QLatin1Char('\\')) && index + 1 < lines_.size() &&
                   IsContinuation(lines_[index + 1])) {
                last = lines_[++index];
                data += QLatin1Char('\n') + last;
            }
            value.text = data;
        }
        current_->setValue(value);
        return index;
    }

    const QStringList& lines_;
    RegistryDocument document_;
    RegistryKey* current_ = nullptr;
};

} // namespace

ParseResult Parse(const QByteArray& bytes) {
    ParseResult result;
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // A zero byte is valid UTF-8, so the decoder would let it pass; UTF-16 text is usually caught
    // here.
    if (view.contains('\0')) {
        result.damaged = true;
        result.problem = QStringLiteral("not a text file");
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding happens in the conversion to QString, so hasError means something only after it.
    const QString text = decoder(view);
    if (decoder.hasError()) {
        result.damaged = true;
        result.problem = QStringLiteral("not UTF-8 text");
        return result;
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // Every carriage return at a line's end goes: one left behind would be written back
    // before a line feed and then read as the line end, changing the value.
    for (QString& line : lines)
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    try {
        // When run throws, nothing is assigned and the result's document stays empty.
        result.document = Parser(lines).run();
    } catch (const ParseError& failure) {
        result.damaged = true;
        result.problem = failure.problem;
    }
    return result;
}

QByteArray Format(const RegistryDocument& document) {
    QString out = kHeader + QLatin1Char('\n');
    for (const RegistryKey* key : document.keys()) {
        const bool isRoot = key->path().isEmpty();
        // A key without values is written only if it is a leaf below the root: with Software\X
        // present, an empty Software is left out, since reading X implies it.
        if (key->values().isEmpty() && (isRoot || document.hasSubkeys(key->path())))
            continue;
        out += QLatin1String("\n[") + kRoot;
        if (!isRoot)
            out += QLatin1Char('\\') + key->path();
        out += QLatin1String("]\n");
        for (const RegistryValue& value : key->values()) {
            if (value.name.isEmpty())
                out += QLatin1Char('@');
            else
                out += QLatin1Char('"') + Escaped(value.name) + QLatin1Char('"');
            out += QLatin1Char('=');
            switch (value.kind) {
            case RegistryValue::Kind::String:
                out += QLatin1Char('"') + Escaped(value.text) + QLatin1Char('"');
                break;
            case RegistryValue::Kind::Dword:
                // Padded to eight hex digits, so 3 becomes dword:00000003.
                out += QStringLiteral("dword:%1").arg(value.dword, 8, 16, QLatin1Char('0'));
                break;
            case RegistryValue::Kind::Other:
                // Not escaped: the text is the raw data, including the line feeds between its
                // continuation lines.
                out += value.text;
                break;
            }
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

} // namespace Regedit
