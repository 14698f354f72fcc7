#include "ListViews.h"

#include "FileListModel.h"
#include "platform/application/ErrorBox.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QScrollBar>

namespace {

void shareCommonSettings(QAbstractItemView* view) {
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setTextElideMode(Qt::ElideMiddle);
    view->setDragEnabled(false);
}

} // namespace

ListIconView::ListIconView(QWidget* parent)
    : ListViewHooks<QListView>(parent)
    , delegate_(new ListNameDelegate(this)) {
    shareCommonSettings(this);
    setItemDelegate(delegate_);
    // A million rows stay quick only when the views need not measure each one.
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust); // icons are arranged again when the list resizes
    setWrapping(true);
    setStyle(0);
}

void ListIconView::setStyle(int style) {
    const int line = fontMetrics().height();
    const int charWidth = fontMetrics().averageCharWidth();
    style_ = style;
    switch (style) {
    case 0:
        // Laid out as a list that wraps, each icon above its name (see initViewItemOption):
        // the icon mode's own layout costs a pass over all items that a million rows feel.
        setViewMode(QListView::ListMode);
        setFlow(QListView::LeftToRight);
        setIconSize(QSize(32, 32));
        setWordWrap(true);
        setGridSize(QSize(qMax(84, charWidth * 14), 32 + 2 * line + 12));
        break;
    case 1:
        setViewMode(QListView::ListMode);
        setFlow(QListView::LeftToRight);
        setIconSize(QSize(16, 16));
        setWordWrap(false);
        setGridSize(QSize(16 + charWidth * 26, qMax(18, line + 4)));
        break;
    default:
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setIconSize(QSize(16, 16));
        setWordWrap(false);
        setGridSize(QSize(16 + charWidth * 30, qMax(18, line + 4)));
        break;
    }
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    delegate_->setItemSize(gridSize() - QSize(4, 2));
    // The view measures one item and keeps the size; make it measure again.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
}

QRegion ListIconView::visualRegionForSelection(const QItemSelection& selection) const {
    // About a screenful: more rows than this cost more to measure than to repaint.
    constexpr qint64 kMeasuredRows = 500;
    qint64 rows = 0;
    for (const QItemSelectionRange& range : selection)
        rows += range.height();
    if (rows > kMeasuredRows)
        return viewport()->rect();
    return ListViewHooks<QListView>::visualRegionForSelection(selection);
}

void ListIconView::initViewItemOption(QStyleOptionViewItem* option) const {
    ListViewHooks<QListView>::initViewItemOption(option);
    if (style_ == 0) {
        // What the icon mode gives each item.
        option->showDecorationSelected = false;
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->displayAlignment = Qt::AlignCenter;
    }
}

ListDetailsView::ListDetailsView(QWidget* parent)
    : ListViewHooks<QTableView>(parent) {
    shareCommonSettings(this);
    setItemDelegate(new ListNameDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setSortIndicator(0, Qt::AscendingOrder);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

void ListDetailsView::setModel(QAbstractItemModel* model) {
    ListViewHooks<QTableView>::setModel(model);
    const int charWidth = fontMetrics().averageCharWidth();
    const QString sampleDate =
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    header()->setDefaultSectionSize(charWidth * 16);
    header()->resizeSection(NameColumn, charWidth * 34);
    header()->resizeSection(SizeColumn, charWidth * 11);
    header()->resizeSection(TypeColumn, charWidth * 24);
    header()->resizeSection(ModifiedColumn, fontMetrics().horizontalAdvance(sampleDate) + 24);
    // The height an item with a small icon and a line of text asks for, as a tree's rows.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    const int height =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void ListDetailsView::setSelectionModel(QItemSelectionModel* selectionModel) {
    ListViewHooks<QTableView>::setSelectionModel(selectionModel);
    delete headerSelection_;
    headerSelection_ = new QItemSelectionModel(header()->model(), header());
    header()->setSelectionModel(headerSelection_);
}

QModelIndex ListDetailsView::moveCursor(CursorAction cursorAction,
                                        Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount() : 0;
    switch (cursorAction) {
    case MoveLeft:
    case MoveRight: {
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() + (cursorAction == MoveLeft ? -1 : 1) * bar->singleStep());
        return current;
    }
    case MoveHome:
    case MoveEnd:
        if (rows == 0)
            return {};
        return model()->index(cursorAction == MoveHome ? 0 : rows - 1,
                              current.isValid() ? current.column() : 0);
    case MoveNext:
    case MovePrevious:
        return current;
    default:
        return ListViewHooks<QTableView>::moveCursor(cursorAction, modifiers);
    }
}

QSize ListNameDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    return itemSize_.isValid() ? itemSize_ : QStyledItemDelegate::sizeHint(option, index);
}

void ListNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::setEditorData(editor, index);
    // Select the name without its extension, ready to be typed over.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        const QString text = line->text();
        const qsizetype dot = text.lastIndexOf(u'.');
        if (dot > 0 && !index.data(FileListModel::IsFolderRole).toBool())
            line->setSelection(0, int(dot));
        else
            line->selectAll();
    }
}

void ListNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    // The error box takes the focus from the editor, which commits once more; one attempt
    // and one box is enough.
    if (committing_)
        return;
    committing_ = true;
    // The model is called here rather than through the base class, so that its exception
    // never unwinds through Qt's frames (built without exceptions, they would leak).
    const QVariant value = editor->metaObject()->userProperty().read(editor);
    try {
        model->setData(index, value, Qt::EditRole);
    } catch (...) {
        ShowCurrentException();
    }
    committing_ = false;
}
