#pragma once

#include "HelpFile.h"

#include <QWidget>

class QListWidget;
class QTextBrowser;

// The program's own help window: a list of the help file's topics beside the text of the
// topic shown. A file that cannot be read, or a topic it lacks, is said in the window.
class THelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit THelpViewer(QWidget* parent = nullptr);

    // Reads the file afresh and shows the topic with that context number.
    void showTopic(const QString& helpFile, int context);

    int currentTopic() const { return currentTopic_; }
    QString shownText() const;

private:
    void showContext(int context);
    void showProblem(const QString& text);

    HelpFile file_;
    int currentTopic_ = -1;
    QListWidget* contents_;
    QTextBrowser* text_;
};
