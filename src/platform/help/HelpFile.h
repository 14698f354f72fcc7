#pragma once

#include <QMap>
#include <QString>

// A help file: topics addressed by context number, each with a title and an HTML body.
//
// The file is UTF-8 text. A line "@topic <number> <title>" starts a topic; the lines up to the
// next such line are its body. Bodies link to other topics with <a href="topic:<number>">.
struct HelpTopic {
    QString title;
    QString body;
};

struct HelpFile {
    QMap<int, HelpTopic> topics;

    static HelpFile parse(const QString& text);
};
