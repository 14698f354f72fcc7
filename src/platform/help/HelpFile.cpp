/*
 * Splits help text into topics in one pass, keeping a pointer to the topic whose body is being
 * collected.
 */
#include "HelpFile.h"

#include <QRegularExpression>

HelpFile HelpFile::parse(const QString& text) {
    static const QRegularExpression topicLine(QStringLiteral(R"(^@topic\s+(\d+)\s*(.*)$)"));
    HelpFile file;
    HelpTopic* current = nullptr;
    for (const QString& line : text.split(u'\n')) {
        const QRegularExpressionMatch match = topicLine.match(line.trimmed());
        if (match.hasMatch()) {
            bool ok = false;
            const int context = match.captured(1).toInt(&ok);
            // A number too large for int leaves no current topic, so its body lines are dropped. A
            // repeated number replaces the earlier topic.
            current = ok ? &file.topics[context] : nullptr;
            if (current)
                *current = HelpTopic{match.captured(2).trimmed(), QString()};
        } else if (current) {
            current->body += line;
            current->body += u'\n';
        }
    }
    return file;
}
