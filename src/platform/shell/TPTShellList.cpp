/*
 * Shows one folder through two views that share a model and a selection, and turns keys, clicks
 * and menus into opens, refreshes and shell verbs. Setting a folder or filter, or refreshing,
 * starts a read in the model; its fillComplete signal comes back to onFillComplete, which updates
 * the error text, selects a newly made folder, drops the cursors and then tells the outside. A
 * refresh asked for during a name edit or a drag is remembered in refreshPending_ and runs when
 * that ends. Verbs take their items from the selection and call back through a VerbHost, which may
 * outlive the widget.
 */
#include "TPTShellList.h"

#include "FileListModel.h"
#include "FileOpener.h"
#include "ListViews.h"
#include "PathTests.h"
#include "platform/application/ErrorBox.h"
#include "platform/errors/Failure.h"
#include "platform/process/DetachedWork.h"
#include "verbs/NewFolder.h"
#include "verbs/ShellVerbs.h"
#include "verbs/VerbMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opening more files than this at once asks first: each may start a program.
constexpr int kFilesOpenedWithoutAsking = 15;

} // namespace

// The views need the model before they can take the shared selection, and the focus and menu hooks
// need the finished views, so the order of the steps below matters.
TPTShellList::TPTShellList(QWidget* parent)
    : QWidget(parent) {
    model_ = new FileListModel(this);
    connect(model_, &FileListModel::fillComplete, this, &TPTShellList::onFillComplete);
    connect(model_, &FileListModel::respondingChanged, this, &TPTShellList::showReadError);

    iconView_ = new ListIconView(this);
    detailsView_ = new ListDetailsView(this);
    iconView_->setModel(model_);
    detailsView_->setModel(model_);
    // One selection for both views, so that a change of style keeps it.
    QItemSelectionModel* ownIcon = iconView_->selectionModel();
    // setModel gave each view a selection model of its own. Qt does not delete it when another one
    // is set, so both are kept here and deleted once the shared one is in place. Calling setModel
    // on a view again later would give it a separate selection once more.
    QItemSelectionModel* ownDetails = detailsView_->selectionModel();
    selection_ = new QItemSelectionModel(model_, this);
    iconView_->setSelectionModel(selection_);
    detailsView_->setSelectionModel(selection_);
    delete ownIcon;
    delete ownDetails;
    detailsView_->setSortingEnabled(true);

    // Each view has its own delegate: a delegate's editor signals go to every view using it.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                    static_cast<QAbstractItemView*>(detailsView_)})
        connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                &TPTShellList::onEditorClosed);

    hookView(iconView_);
    hookView(detailsView_);
    // The same handler serves both views, so a key acts alike in each style. The handler's result
    // says whether the list used the key.
    iconView_->keyPressed = detailsView_->keyPressed = [this](QKeyEvent* e) {
        return handleKey(e);
    };
    iconView_->keyReleased = detailsView_->keyReleased = [this](QKeyEvent* e) {
        emit OnKeyUp(e->key());
    };
    iconView_->clicked = detailsView_->clicked = [this] {
        emit OnClick();
    };

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(iconView_);
    stack_->addWidget(detailsView_);
    // Matches the initial viewStyle_ of 0; currentView() derives the view from that number, not
    // from the stack, so the two must change together.
    stack_->setCurrentWidget(iconView_);
    // Focus given to the list itself goes on to the visible view; setViewStyle moves the proxy
    // when it switches views.
    setFocusProxy(iconView_);

    // The label is a plain child outside the stacked layout, so it can lie over the visible view.
    // Its size is therefore set by hand, in showReadError and in resizeEvent.
    readError_ = new QLabel(this);
    readError_->setObjectName(QStringLiteral("readError"));
    readError_->setAlignment(Qt::AlignCenter);
    readError_->setWordWrap(true);
    // The text can hold the system's own words, which must not be read as rich text.
    readError_->setTextFormat(Qt::PlainText);
    readError_->setAttribute(Qt::WA_TransparentForMouseEvents); // menus still reach the view
    readError_->hide();

    // Mouse menus come to the viewports, the keyboard's to the views.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView_),
                                    static_cast<QAbstractItemView*>(detailsView_)}) {
        // A context menu event may arrive at the view or at its viewport, so both are watched;
        // eventFilter treats them alike.
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

    // This signal reports focus changes in the whole application; onFocusChanged picks out those
    // that leave the list.
    connect(qApp, &QApplication::focusChanged, this, &TPTShellList::onFocusChanged);
}

// The wait cursor belongs to the application, not to this widget. If the list goes while a refresh
// is still running, no onFillComplete will come to take it down.
TPTShellList::~TPTShellList() {
    restoreWaitCursor();
}

// Covers double clicks alone; the key and click hooks are set in the constructor. A double click
// on empty space has an invalid index and must not open what happens to be selected.
void TPTShellList::hookView(QAbstractItemView* view) {
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            RunGuarded([this] { openSelection(); });
    });
}

// The busy cursor stays on this widget until onFillComplete finds no read running. Unlike
// RefreshList, nothing is tested beforehand: a folder that cannot be read shows its error over the
// list instead of raising a Failure.
void TPTShellList::setFolder(const ShellLocation& folder) {
    setCursor(Qt::BusyCursor);
    model_->setFolder(folder);
}

ShellLocation TPTShellList::folder() const {
    return model_->folder();
}

// The flag is changed first, since RefreshList would otherwise postpone itself again. If a name is
// still being edited when the drag ends, the request stays pending and onEditorClosed runs it.
void TPTShellList::setDragUnderWay(bool underWay) {
    dragUnderWay_ = underWay;
    if (!underWay && refreshPending_ && !isEditing())
        RunGuarded([this] { RefreshList(); });
}

// Tests first that the folder can be opened, then sets the cursors and starts the read. A Failure
// thrown by the test thus leaves no wait cursor behind and the present contents untouched.
void TPTShellList::RefreshList() {
    if (isEditing() || dragUnderWay_) {
        refreshPending_ = true;
        return;
    }
    refreshPending_ = false;
    const ShellLocation location = model_->folder();
    if (location.isFileSystem()) {
        // A folder whose file system does not answer at once is read all the same, on the
        // worker: the list then says that it does not answer.
        const QByteArray path = location.path();
        // The path is captured by value because the worker may still be inside open() after this
        // method has gone on.
        const std::optional<int> error = CallBriefly<int>(
            [path] {
                const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    return errno;
                ::close(fd);
                return 0;
            },
            kBriefWaitMs, {});
        // Three outcomes: no answer in time counts as 0 and the read goes ahead, 0 means the
        // folder opened, and another value is an errno. ENOENT, for example, throws here with the
        // system's text for it.
        if (error.value_or(0) != 0)
            throw Failure(QString::fromLocal8Bit(std::strerror(*error)));
    }
    // Override cursors stack, so a second refresh before the first has ended must not push
    // another: restoreWaitCursor pops just one.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    setCursor(Qt::BusyCursor);
    model_->refresh();
}

QString TPTShellList::FileFilter() const {
    return model_->filter();
}

// An unchanged filter starts no read, so a caller must not wait for OnFillComplete in that case.
void TPTShellList::setFileFilter(const QString& filter) {
    if (filter == model_->filter())
        return;
    setCursor(Qt::BusyCursor);
    model_->setFilter(filter);
}

// Switches the visible view while keeping selection, focus and scroll position. Styles 0 to 2 are
// the icon view in different settings; 3 is the details table.
void TPTShellList::setViewStyle(int style) {
    if (style == viewStyle_ || style < 0 || style > 3)
        return;
    QWidget* focused = QApplication::focusWidget();
    // Asked before the stack changes, because hiding the focused view moves the focus away and the
    // answer would be lost.
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    viewStyle_ = style;
    QAbstractItemView* view = nullptr;
    if (style == 3) {
        // The icon views select the name only; the details show whole rows selected.
        selection_->select(selection_->selection(),
                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view = detailsView_;
    } else {
        iconView_->setStyle(style);
        view = iconView_;
    }
    stack_->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus)
        view->setFocus();
    // The views scroll independently, so the one coming into sight may be far from the current
    // item.
    if (selection_->currentIndex().isValid())
        view->scrollTo(selection_->currentIndex());
}

int TPTShellList::count() const {
    return model_->rowCount();
}

// Asks about column 0, which is selected in each style; the icon styles leave the other columns
// out. An index outside the list gives false.
bool TPTShellList::isSelected(int index) const {
    return index >= 0 && index < count() && selection_->isSelected(model_->index(index, 0));
}

ShellItemData TPTShellList::ItemData(int index) const {
    return model_->shellItem(index);
}

// Turns the selection's ranges into row numbers. Ranges come in no fixed order: rows 4 to 5 and
// then 1 to 2 are collected as 4, 5, 1, 2 and returned as 1, 2, 4, 5.
QList<int> TPTShellList::selectedIndices() const {
    QList<int> rows;
    for (const QItemSelectionRange& range : selection_->selection()) {
        // A range that starts right of the name column adds no row of its own here.
        if (range.left() > 0 || range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    // unique drops only neighbouring duplicates, so it depends on the sort before it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Goes by the selection, not by the focus rectangle. The smallest top among the ranges wins: with
// rows 5 to 7 and 2 to 3 selected, the item of row 2 is returned. No row list is built, so a large
// selection costs no more than a small one with as many ranges.
std::optional<ShellItemData> TPTShellList::FocusedItemData() const {
    int first = -1;
    for (const QItemSelectionRange& range : selection_->selection())
        if (range.left() == 0 && !range.parent().isValid() && (first < 0 || range.top() < first))
            first = range.top();
    if (first < 0)
        return std::nullopt;
    return ItemData(first);
}

// Selects one rectangle from the first name to the last column of the last row. An empty list has
// no such corners, hence the early return.
void TPTShellList::selectAll() {
    const int rows = count();
    if (rows == 0)
        return;
    selection_->select(
        QItemSelection(model_->index(0, 0), model_->index(rows - 1, model_->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
}

QAbstractItemView* TPTShellList::currentView() const {
    return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(detailsView_) : iconView_;
}

bool TPTShellList::isEditing() const {
    return iconView_->isEditing() || detailsView_->isEditing();
}

// Acts on the current item, which need not be selected; editFirstSelectedName is the counterpart
// that goes by the selection. The current index may lie in another column of the details, so the
// edit is moved to column 0.
void TPTShellList::editFocusedName() {
    const QModelIndex current = selection_->currentIndex();
    if (!current.isValid())
        return;
    currentView()->edit(current.siblingAtColumn(0));
}

// True means the key was used here. Keys with modifiers that a case does not expect give false, so
// Ctrl+Enter, for example, does not open the selection.
bool TPTShellList::handleKey(QKeyEvent* event) {
    // Keys the name editor passes on (its Enter, before the edit is committed) are its own.
    if (isEditing())
        return false;
    // Keys on the numeric pad carry KeypadModifier; without masking it, the pad's Enter and Del
    // would fail the comparisons with NoModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier)
            return false;
        RunGuarded([this] { openSelection(); });
        return true;
    case Qt::Key_Backspace:
        if (mods != Qt::NoModifier)
            return false;
        emit goUpRequested();
        return true;
    case Qt::Key_F5:
        RunGuarded([this] { RefreshList(); });
        return true;
    case Qt::Key_F2:
        editFocusedName();
        return true;
    case Qt::Key_A:
        if (mods != Qt::ControlModifier)
            return false;
        selectAll();
        return true;
    case Qt::Key_Delete:
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
            return false;
        // The modifiers are compared exactly: Del alone runs "delete", Shift+Del "deleteforgood",
        // and Ctrl+Shift+Del neither.
        RunGuarded([this, mods] {
            InvokeSelectionVerb(mods == Qt::ShiftModifier ? QStringLiteral("deleteforgood")
                                                          : QStringLiteral("delete"));
        });
        return true;
    case Qt::Key_C:
    case Qt::Key_X:
        if (mods != Qt::ControlModifier)
            return false;
        RunGuarded([this, key = event->key()] {
            InvokeSelectionVerb(key == Qt::Key_C ? QStringLiteral("copy") : QStringLiteral("cut"));
        });
        return true;
    case Qt::Key_V:
        if (mods != Qt::ControlModifier)
            return false;
        RunGuarded([this] { InvokeFolderVerb(QStringLiteral("paste")); });
        return true;
    default:
        return false;
    }
}

// Takes a snapshot of the selected items in list order. Whether an item may be renamed is read
// from the model's flags for its name cell, so verbs and in-place editing follow the same rule.
VerbSubject TPTShellList::selectionSubject() const {
    VerbSubject subject;
    const ShellLocation listFolder = folder();
    for (int row : selectedIndices()) {
        const bool renamable = model_->flags(model_->index(row, NameColumn)) & Qt::ItemIsEditable;
        subject.items.append(ListVerbItem(ItemData(row), listFolder, renamable));
    }
    return subject;
}

// Builds the callbacks through which a verb acts on the list. Each tests the guarded pointer first
// and does nothing once the list is gone.
VerbHost TPTShellList::verbHost() {
    // A file operation may finish after the list is gone.
    QPointer<TPTShellList> self(this);
    VerbHost host;
    host.owner = window();
    host.openFolder = [self](const ShellLocation& location) {
        if (self)
            emit self->openFolderRequested(location);
    };
    host.openFiles = [self] {
        if (self)
            self->openSelection();
    };
    host.editName = [self] {
        if (self)
            self->editFirstSelectedName();
    };
    // Goes straight to the model rather than through RefreshList, so the end of a file operation
    // neither shows the wait cursor nor raises a Failure.
    host.changed = [self] {
        // Virtual folders (the Trash) are not watched; the watcher follows the others.
        if (self && !self->isEditing())
            self->model_->refresh();
    };
    return host;
}

// The result of the verb is dropped, whereas InvokeFolderVerb turns a refusal into a Failure.
void TPTShellList::InvokeSelectionVerb(const QString& verb) {
    const VerbSubject subject = selectionSubject();
    if (subject.isEmpty())
        return;
    RunShellVerb(verb, subject, verbHost());
}

// The subject is the folder being shown, whatever is selected in it. It is passed without a parent
// location and as not renamable, since the list has no row to edit its name in.
void TPTShellList::InvokeFolderVerb(const QString& verb) {
    const ShellLocation location = folder();
    // A folder without a file-system path has no verbs of its own.
    if (!location.isFileSystem())
        throw Failure(QString::fromLocal8Bit(std::strerror(EOPNOTSUPP)));
    VerbSubject subject;
    subject.isFolder = true;
    subject.items.append(FolderVerbItem(location, {}, false));
    const VerbResult result = RunShellVerb(verb, subject, verbHost());
    if (result.outcome == VerbResult::Outcome::Refused)
        throw Failure(result.message);
}

// Returns true as soon as the folder exists on disk; selecting and editing it come later, when
// onFillComplete finds the name in the model.
bool TPTShellList::CreateNewFolder(bool edit) {
    const ShellLocation location = folder();
    if (!location.isFileSystem())
        return false;
    // Used by the late callback below, which can run after this method has returned and the list
    // has been destroyed.
    const QPointer<TPTShellList> self(this);
    // The folder answered a moment ago, but may stop answering at any time.
    const std::optional<NewFolderResult> answer = CallBriefly<NewFolderResult>(
        [folder = location.path()] { return MakeNewFolder(folder); }, kBriefWaitMs,
        [self, location](const NewFolderResult& late) {
            // A late folder is only added to the list, not selected or edited, since the user has
            // gone on meanwhile. If the list now shows another folder, the name does not belong in
            // it and is ignored.
            if (self && late.error == 0 && self->folder() == location)
                self->model_->updateEntries({late.name});
        });
    if (!answer) {
        QMessageBox::warning(window(), QCoreApplication::applicationName(),
                             NotRespondingText(location.path()) +
                                 tr(": the new folder may appear once it answers."));
        return false;
    }
    const NewFolderResult& made = *answer;
    if (made.error != 0) {
        QMessageBox::warning(window(), QCoreApplication::applicationName(),
                             NewFolderFailureText(made));
        return false;
    }
    // Both fields are set before the model is told, so that a fill completing because of
    // updateEntries already finds the name to select.
    newFolder_ = made.name;
    editNewFolder_ = edit;
    model_->updateEntries({made.name});
    return true;
}

// Runs on each fill completion while newFolder_ is set. Name not found and a read still running:
// try again at the next completion. Name not found and no read running: give up, so that a much
// later read does not suddenly move the selection.
void TPTShellList::selectNewFolder() {
    const int row = model_->rowOfName(newFolder_);
    if (row < 0) {
        // A read that began before the folder was made ends first; the next one has it.
        if (!model_->isFilling())
            newFolder_.clear();
        return;
    }
    // Cleared before selecting and editing, so that another completion does not start the
    // selection and the editor a second time.
    newFolder_.clear();
    const QModelIndex index = model_->index(row, NameColumn);
    selection_->setCurrentIndex(index,
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    currentView()->scrollTo(index);
    if (editNewFolder_) {
        currentView()->setFocus();
        currentView()->edit(index);
    }
}

// The menu is held through a QPointer: if its owner deletes it, the pointer becomes null and a
// right click on nothing shows no menu.
void TPTShellList::setPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
}

QMenu* TPTShellList::popupMenu() const {
    return popupMenu_;
}

void TPTShellList::editFirstSelectedName() {
    const QList<int> rows = selectedIndices();
    if (rows.isEmpty())
        return;
    const QModelIndex index = model_->index(rows.first(), NameColumn);
    // NoUpdate moves the focus rectangle to the item but keeps the other selected items selected.
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    currentView()->edit(index);
}

// Takes over context menu events and passes the others on. Returning true keeps the view from
// handling the event as well.
bool TPTShellList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    QPoint at = menuEvent->globalPos();
    // A menu asked for from the keyboard has no meaningful pointer position, so a place is worked
    // out from the current item.
    if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
        // At the item with the focus rectangle when it is in sight, else in the list's middle.
        QAbstractItemView* view = currentView();
        const QRect item = view->visualRect(selection_->currentIndex());
        at = view->viewport()->mapToGlobal(item.isValid() &&
                                                   view->viewport()->rect().intersects(item)
                                               ? item.center()
                                               : view->viewport()->rect().center());
    }
    showContextMenu(at);
    event->accept();
    return true;
}

// The items are captured when the menu opens, and the chosen verb runs on that snapshot even if
// the selection changes while the menu is up.
void TPTShellList::showContextMenu(const QPoint& globalPos) {
    const VerbSubject subject = selectionSubject();
    if (subject.isEmpty()) {
        if (popupMenu_)
            popupMenu_->popup(globalPos);
        return;
    }
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot be deleted here after use; it deletes itself on
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The first item decides for the whole selection, as the items come from one folder.
    const bool trashed = subject.items.first().kind == VerbItem::Kind::Trashed;
    const QPointer<TPTShellList> self(this);
    const int added =
        AddVerbActions(menu, trashed ? kTrashedMenuVerbs : kItemMenuVerbs, subject,
                       [self, subject](const QString& verb) {
                           if (self)
                               RunGuarded([&] { RunShellVerb(verb, subject, self->verbHost()); });
                       });
    // A menu that was never shown never closes, so WA_DeleteOnClose would not free it.
    if (added == 0) {
        delete menu;
        return;
    }
    menu->popup(globalPos);
}

// One item and several are treated differently. A single folder is passed to the pane, and a
// single file is first offered to onDblClickOpen. With several items the folders are skipped and
// the files open without asking the handler.
void TPTShellList::openSelection() {
    const QList<int> rows = selectedIndices();
    if (rows.isEmpty())
        return;
    if (rows.size() == 1) {
        const ShellItemData item = ItemData(rows.first());
        if (item.folder) {
            emit openFolderRequested(item.location);
            return;
        }
        bool handled = false;
        if (onDblClickOpen) {
            try {
                onDblClickOpen(handled);
            } catch (...) {
                // The exception is shown here and goes no further; the return keeps the file from
                // being opened after a handler that failed.
                ShowCurrentException();
                return;
            }
        }
        if (!handled)
            openFile(item);
        return;
    }
    // The items are copied out before the question is asked: the box runs an event loop, in which
    // a re-read could shift the rows. Only files count towards the limit: 20 selected items with 4
    // folders leave 16 files and ask, with 5 folders they leave 15 and do not.
    QList<ShellItemData> files;
    for (int row : rows) {
        ShellItemData item = ItemData(row);
        if (!item.folder)
            files.append(std::move(item));
    }
    if (files.size() > kFilesOpenedWithoutAsking &&
        QMessageBox::question(this, QCoreApplication::applicationName(),
                              tr("Open %1 files at once?").arg(files.size())) != QMessageBox::Yes)
        return;
    for (const ShellItemData& item : files)
        openFile(item);
}

// An item without a file-system path is passed over silently; a path that no application takes
// raises Failure, which also ends the loop in openSelection.
void TPTShellList::openFile(const ShellItemData& item) {
    if (!item.location.isFileSystem())
        return;
    if (!FileOpener::current().open(item.location.path()))
        throw Failure(
            tr("No application could be started to open \"%1\"").arg(item.location.displayPath()));
}

// The flag pairs each restore with one earlier push, so calling this without a refresh under way
// leaves other code's override cursors alone.
void TPTShellList::restoreWaitCursor() {
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

// Can run while a further read is still going; the cursors then stay until the completion that
// finds none. The outside is told last, so its handlers see the new folder selected and the
// cursors already down.
void TPTShellList::onFillComplete() {
    showReadError();
    if (!newFolder_.isEmpty())
        selectNewFolder();
    if (!model_->isFilling()) {
        restoreWaitCursor();
        unsetCursor();
    }
    emit OnFillComplete();
}

// Not responding comes first and is shown even over a filled list. A read error is shown only when
// the list is empty: with rows present the label is hidden, as it would cover them.
void TPTShellList::showReadError() {
    const int error = model_->lastError();
    if (model_->isResponding() && (error == 0 || model_->rowCount() > 0)) {
        readError_->hide();
        return;
    }
    readError_->setText(
        model_->isResponding()
            ? tr("This folder cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)))
            : tr("This folder is not responding"));
    readError_->setGeometry(rect());
    readError_->raise();
    readError_->show();
}

void TPTShellList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    readError_->setGeometry(rect());
}

// Runs the refresh that was postponed during the edit. A drag that has begun by then makes
// RefreshList postpone itself once more.
void TPTShellList::onEditorClosed() {
    // The view leaves its editing state after this signal; look once it has.
    QTimer::singleShot(0, this, [this] {
        if (refreshPending_ && !isEditing())
            RunGuarded([this] { RefreshList(); });
    });
}

// Moves between the two views or into the name editor stay inside the list and are no exit. Nor is
// a null new widget, as when another application becomes active.
void TPTShellList::onFocusChanged(QWidget* old, QWidget* now) {
    const auto inside = [this](QWidget* w) {
        return w && (w == this || isAncestorOf(w));
    };
    // Focus that goes to another window (a message box) and comes back is no exit.
    if (inside(old) && !inside(now) && now && now->window() == window())
        emit OnExit();
}
