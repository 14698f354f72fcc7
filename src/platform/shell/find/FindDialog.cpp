/*
 * Lays out the find window and joins its inputs, a FileSearcher and a results table. startSearch()
 * turns the inputs into FindCriteria; the searcher's signals then bring batches into the model and
 * counts into the status line. A sorting proxy stands between model and view, so an index from the
 * view must be mapped back before it names a result. The buttons return to their idle state only
 * through the finished signal, whether the search ran out, was stopped by button or ended because
 * the window was hidden.
 */
#include "FindDialog.h"

#include "FindResultsModel.h"
#include "platform/application/ErrorBox.h"
#include "platform/shell/FileOpener.h"
#include "platform/shell/PathTests.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

FindDialog::FindDialog(const QByteArray& folder, std::function<void(const QByteArray&)> showFolder,
                       QWidget* parent)
    : QDialog(parent)
    , folder_(folder)
    , showFolder_(std::move(showFolder)) {
    // Decoded for display only: the search gets the raw bytes of folder_, since a name that is not
    // valid UTF-8 would not survive the conversion.
    const QString shownFolder = QString::fromUtf8(folder_);
    setWindowTitle(tr("Find in %1").arg(shownFolder));
    setSizeGripEnabled(true);

    auto* form = new QFormLayout;
    auto* lookIn = new QLabel(shownFolder, this);
    lookIn->setObjectName(QStringLiteral("lookIn"));
    // QLabel otherwise guesses the format, and a folder name containing something like <b> could
    // be shown as markup.
    lookIn->setTextFormat(Qt::PlainText);
    form->addRow(tr("Look in:"), lookIn);
    names_ = new QLineEdit(QStringLiteral("*"), this);
    names_->setObjectName(QStringLiteral("names"));
    names_->setToolTip(tr("One or more masks separated by \";\", such as *.txt;*.md"));
    form->addRow(tr("&Named:"), names_);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    form->addRow(tr("Containing &text:"), text_);
    subfolders_ = new QCheckBox(tr("Include &subfolders"), this);
    subfolders_->setObjectName(QStringLiteral("subfolders"));
    subfolders_->setChecked(true);
    matchCase_ = new QCheckBox(tr("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("matchCase"));
    auto* options = new QHBoxLayout;
    options->addWidget(subfolders_);
    options->addWidget(matchCase_);
    options->addStretch();
    form->addRow(QString(), options);

    find_ = new QPushButton(tr("&Find"), this);
    find_->setObjectName(QStringLiteral("find"));
    find_->setDefault(true);
    stop_ = new QPushButton(tr("S&top"), this);
    stop_->setObjectName(QStringLiteral("stop"));
    auto* close = new QPushButton(tr("Close"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find_);
    buttons->addWidget(stop_);
    buttons->addWidget(close);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(buttons);

    model_ = new FindResultsModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Sizes and times must compare as numbers: by their shown text, "10.0 KB" would come before
    // "9.0 KB".
    sorted_->setSortRole(FindResultsModel::SortRole);
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("results"));
    view_->setRootIsDecorated(false);
    // Lets the view take one row's height for all instead of measuring each, which counts when a
    // search finds very many.
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setModel(sorted_);
    // Enabling sorting sorts at once by the header's current section, so the call that clears the
    // sort column has to follow.
    view_->setSortingEnabled(true);
    view_->sortByColumn(-1, Qt::AscendingOrder); // in the order found until a header is clicked
    // Fixed widths from sample texts: fitting columns to their contents would measure
    // every row at each batch.
    const QFontMetrics metrics = view_->fontMetrics();
    const QLocale locale;
    const int padding = metrics.averageCharWidth() * 3;
    // The header has sections only once the view has its model, so widths are set after
    // setModel().
    view_->header()->resizeSection(FindResultsModel::Name, metrics.averageCharWidth() * 28);
    view_->header()->resizeSection(FindResultsModel::Folder, metrics.averageCharWidth() * 36);
    const auto sizeWidth = [&](qint64 bytes) {
        return metrics.horizontalAdvance(
            locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat));
    };
    // Two candidates for the widest text: 1023 is the largest size still written in bytes, and
    // 999999999 becomes 953.7 MB, with three digits before the decimal point. Which is wider
    // depends on font and locale.
    view_->header()->resizeSection(FindResultsModel::Size,
                                   qMax(sizeWidth(1023), sizeWidth(999999999)) + padding);
    // The sample date has two digits in day, month, hour and minute, so that ordinary dates fit.
    view_->header()->resizeSection(
        FindResultsModel::Modified,
        metrics.horizontalAdvance(
            locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)) +
            padding);
    view_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* openAction = new QAction(tr("&Open"), view_);
    auto* folderAction = new QAction(tr("Open Containing &Folder"), view_);
    view_->addAction(openAction);
    view_->addAction(folderAction);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);
    resize(760, 480);

    searcher_ = new FileSearcher(this);
    connect(searcher_, &FileSearcher::found, this,
            [this](const QList<FoundItem>& items, const SearchProgress& progress) {
                model_->append(items);
                showProgress(progress, tr("Searching"));
            });
    connect(searcher_, &FileSearcher::progressed, this,
            [this](const SearchProgress& progress) { showProgress(progress, tr("Searching")); });
    // The buttons are reset before searchFinished goes out, so a listener that starts another
    // search from it does not have its Stop button disabled afterwards.
    connect(searcher_, &FileSearcher::finished, this,
            [this](const SearchProgress& progress, bool completed) {
                showProgress(progress, completed ? tr("Search done") : tr("Search stopped"));
                setSearching(false);
                emit searchFinished();
            });
    connect(find_, &QPushButton::clicked, this, Guarded([this] { startSearch(); }));
    connect(stop_, &QPushButton::clicked, this, Guarded([this] { stopSearch(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(view_, &QTreeView::activated, this,
            Guarded([this](const QModelIndex& index) { activate(index); }));
    // Acts on the current item alone, even when several are selected; with no current item
    // activate() returns at once.
    connect(openAction, &QAction::triggered, this,
            Guarded([this] { activate(view_->currentIndex()); }));
    connect(folderAction, &QAction::triggered, this, Guarded([this] { showContainingFolder(); }));
    setSearching(false);
}

void FindDialog::startSearch() {
    FindCriteria criteria;
    criteria.folder = folder_;
    criteria.masks = names_->text();
    criteria.subfolders = subfolders_->isChecked();
    criteria.text = text_->text().toUtf8();
    criteria.matchCase = matchCase_->isChecked();
    model_->clear();
    searcher_->start(criteria);
    // Must follow start(): that call first stops a running search, whose finished signal calls
    // setSearching(false) before start() returns. The status text is set afterwards for the same
    // reason, or "Search stopped" would replace it.
    setSearching(true);
    showProgress(SearchProgress{}, tr("Searching"));
}

// Touches no button itself: stop() emits finished directly when a search is running and does
// nothing otherwise.
void FindDialog::stopSearch() {
    searcher_->stop();
}

bool FindDialog::isSearching() const {
    return searcher_->isRunning();
}

void FindDialog::setSearching(bool searching) {
    find_->setEnabled(!searching);
    stop_->setEnabled(searching);
    // The default button follows, so Enter starts a search and then stops it.
    find_->setDefault(!searching);
    stop_->setDefault(searching);
}

// With counts of 12, 3 and 1 the line reads "Searching: 12 folders searched, 3 found (1 could not
// be read)"; the bracket is left out at zero.
void FindDialog::showProgress(const SearchProgress& progress, const QString& state) {
    const QLocale locale;
    QString text =
        tr("%1: %2 folders searched, %3 found")
            .arg(state, locale.toString(progress.foldersSearched), locale.toString(progress.found));
    if (progress.foldersUnreadable > 0)
        text += tr(" (%1 could not be read)").arg(locale.toString(progress.foldersUnreadable));
    status_->setText(text);
}

void FindDialog::activate(const QModelIndex& viewIndex) {
    if (!viewIndex.isValid())
        return;
    // Once a header is clicked, view row 0 may be any row of the model, so the index goes through
    // the proxy first.
    const FoundItem& item = model_->item(sorted_->mapToSource(viewIndex).row());
    const QByteArray path = item.path();
    // What the path is now decides, not what it was when found.
    const std::optional<PathKind> kind = ReadPathKind(path);
    // No value means the file system gave no answer, which the user is told; a path known to be
    // gone is passed over silently below.
    if (!kind) {
        ShowErrorBox(NotRespondingText(path));
        return;
    }
    if (*kind == PathKind::Folder) {
        if (showFolder_)
            showFolder_(path);
        return;
    }
    if (*kind != PathKind::File)
        return; // gone since it was found
    if (!FileOpener::current().open(path))
        ShowErrorBox(
            tr("No application could be started for '%1'").arg(QString::fromUtf8(item.name)));
}

// Tests the holding folder, not the result, so it works even when the result itself has been
// deleted. For a result that is a folder it shows the parent, where activate() shows the folder
// itself.
void FindDialog::showContainingFolder() {
    const QModelIndex index = view_->currentIndex();
    if (!index.isValid() || !showFolder_)
        return;
    const FoundItem& item = model_->item(sorted_->mapToSource(index).row());
    const std::optional<PathKind> kind = ReadPathKind(item.folder);
    if (!kind)
        ShowErrorBox(NotRespondingText(item.folder));
    else if (*kind == PathKind::Folder)
        showFolder_(item.folder);
}

// Hiding an idle window emits no searchFinished, and the results stay in the model until the next
// search clears them.
void FindDialog::hideEvent(QHideEvent* event) {
    // Closed, or put away with Escape: the search has no one to show its results to.
    searcher_->stop();
    QDialog::hideEvent(event);
}
