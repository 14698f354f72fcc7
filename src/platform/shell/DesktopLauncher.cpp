/*
 * Builds the text of a desktop entry and writes it to a file in one step. LauncherText() puts each
 * value on a single line through escapeString(), while the program also passes through
 * QuoteExecArgument(), since Exec has quoting rules of its own. WriteLauncher() encodes nothing
 * itself and only stores the bytes.
 */
#include "DesktopLauncher.h"

#include <QSaveFile>

namespace {

// Keys hold one line: a line break or tab in a text must not end the value.
QString escapeString(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

QString QuoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        // A single percent sign would start a field code in Exec; doubled, it stands for itself.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // The escaping of the value comes second and doubles the backslashes just added: $ becomes \$
    // and then \\$.
    return escapeString(quoted);
}

QByteArray LauncherText(const DesktopLauncher& launcher) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + escapeString(launcher.name) + u'\n';
    if (!launcher.comment.isEmpty())
        text += QStringLiteral("Comment=") + escapeString(launcher.comment) + u'\n';
    text += QStringLiteral("Exec=") + QuoteExecArgument(launcher.program) + u'\n';
    if (!launcher.icon.isEmpty())
        text += QStringLiteral("Icon=") + escapeString(launcher.icon) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

bool WriteLauncher(const DesktopLauncher& launcher, const QString& file) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(LauncherText(launcher));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::ExeOther);
    // The target is replaced only here, permissions already set; a failed write above makes this
    // return false and leaves an existing file as it was.
    return out.commit();
}
