/*
 * Shows one help file in a window, with the list of topics driving the text beside it. showTopic
 * loads the file and fills the list; list selections, topic links and showTopic itself then go
 * through showContext, which renders the topic or hands over to showProblem. List rows follow the
 * key order of the topic map, so a row and a context number are converted into each other by
 * position.
 */
#include "THelpViewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

THelpViewer::THelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , contents_(new QListWidget)
    , text_(new QTextBrowser) {
    setObjectName(QStringLiteral("HelpViewer"));
    contents_->setObjectName(QStringLiteral("HelpContents"));
    contents_->setAccessibleName(tr("Help topics"));
    text_->setObjectName(QStringLiteral("HelpText"));
    text_->setAccessibleName(tr("Help text"));
    // The browser would otherwise try to load a topic link as a document; the anchorClicked slot
    // below handles it instead.
    text_->setOpenLinks(false);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(contents_);
    splitter->addWidget(text_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 430});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(620, 440);

    connect(contents_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < file_.topics.size())
            showContext(std::next(file_.topics.cbegin(), row).key());
    });
    connect(text_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("topic"))
            showContext(url.path().toInt());
    });
}

void THelpViewer::showTopic(const QString& helpFile, int context) {
    setWindowTitle(tr("Dyrafold Help"));
    QFile file(helpFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Emptied before the list, so that a row change raised by clear finds no topic to show.
        file_ = {};
        contents_->clear();
        showProblem(tr("The help file \"%1\" could not be opened: %2.")
                        .arg(helpFile, file.errorString()));
        return;
    }
    file_ = HelpFile::parse(QString::fromUtf8(file.readAll()));
    // Filling the list may change its current row, which would show some other topic before the
    // one asked for.
    contents_->blockSignals(true);
    contents_->clear();
    for (const HelpTopic& topic : std::as_const(file_.topics))
        contents_->addItem(topic.title);
    contents_->blockSignals(false);
    showContext(context);
}

void THelpViewer::showContext(int context) {
    const auto topic = file_.topics.constFind(context);
    if (topic == file_.topics.cend()) {
        showProblem(tr("The help file has no topic %1.").arg(context));
        return;
    }
    currentTopic_ = context;
    // The two-argument arg fills both places at once, so a %2 inside the title stays as written.
    text_->setHtml(QStringLiteral("<h2>%1</h2>%2").arg(topic->title.toHtmlEscaped(), topic->body));
    // Without the block, selecting the row would call showContext a second time.
    contents_->blockSignals(true);
    contents_->setCurrentRow(int(std::distance(file_.topics.cbegin(), topic)));
    contents_->blockSignals(false);
}

void THelpViewer::showProblem(const QString& text) {
    currentTopic_ = -1;
    text_->setPlainText(text);
}

QString THelpViewer::shownText() const {
    return text_->toPlainText();
}
