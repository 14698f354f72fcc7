// Guards drag and drop on the panes' lists and trees with real files: drops from any
// program move or copy (or link) as the keys and file systems say, into the list's folder,
// a folder item or a tree node's folder; a drag carries the selection as raw-byte file URLs
// that another list takes back exactly; refused drops (into where they are, onto or into
// themselves, web addresses, virtual folders) change nothing; the target is highlighted.

#include "TestEnvironment.h"
#include "platform/application/TApplication.h"
#include "platform/fileops/FileOperation.h"
#include "platform/fileops/FileOpsTestSupport.h"
#include "platform/fileops/TFileOperationProgress.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/FolderTreeModel.h"
#include "platform/shell/IconTheme.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/shell/dragdrop/DragAndDrop.h"
#include "platform/shell/dragdrop/DropHighlight.h"
#include "platform/shell/dragdrop/FileUrls.h"
#include "platform/shell/dragdrop/ItemViewDragDrop.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <unistd.h>

namespace {

// All three actions are offered, so the choice among them is left to the receiving view.
constexpr Qt::DropActions kOffered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// A refused drop always reports IgnoreAction, so a test can compare the action alone.
struct DropResult {
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Enters, moves over and drops at pos, as Qt delivers a drag from this or any program.
DropResult dropAt(QWidget* viewport, const QPoint& pos, const QMimeData* data,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::DropActions offered = kOffered) {
    // The events go straight to the viewport without a real drag loop. All three are sent even if
    // the first is refused, so the drop handler has to refuse a bad drop by itself too.
    QDragEnterEvent enter(pos, offered, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(pos, offered, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(pos), offered, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &drop);
    // An event that was not accepted may still carry a proposed action, so that one is replaced by
    // IgnoreAction.
    return {drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// Waits for the file operation a drop started under window to finish.
bool waitForOperation(QWidget* window) {
    // The operation is found as a child of the window; none there means the drop started nothing.
    // Call this right after the drop, before events are processed, or the finished signal may
    // already have passed.
    FileOperation* operation = window->findChild<FileOperation*>();
    if (!operation)
        return false;
    QSignalSpy finished(operation, &FileOperation::finished);
    // A timeout after ten seconds ends the expression at the first operand, so the empty list of
    // signals is never read.
    return finished.wait(10000) &&
           finished.first().first().value<FileOperationResult>().succeeded();
}

// button is the one that caused the event, NoButton for a move; buttons are those held down after
// it.
void sendMouse(QWidget* viewport, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), viewport->mapToGlobal(QPointF(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// Presses on pos and pulls the mouse away as far as a drag needs; returns the drag started,
// which Qt deletes later (at once with sendPostedEvents for DeferredDelete).
QDrag* pullFrom(QAbstractItemView* view, const QPoint& pos) {
    QWidget* viewport = view->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    // One pixel is a small wobble, as in a click; the drag is expected from the next move, which
    // goes 5 pixels beyond the start distance. With a distance of 10, that is 15 pixels from the
    // press.
    sendMouse(viewport, QEvent::MouseMove, pos + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
    const QPoint far = pos + QPoint(QApplication::startDragDistance() + 5, 0);
    sendMouse(viewport, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    // This returns whichever QDrag child is found, so a finished one still waiting for deletion
    // must be flushed before the next pull, or it is taken for a new drag. Null means that no drag
    // started.
    QDrag* drag = view->findChild<QDrag*>();
    // The release ends the press, so the next pull starts from a clean mouse state.
    sendMouse(viewport, QEvent::MouseButtonRelease, far, Qt::LeftButton, Qt::NoButton);
    return drag;
}

// A window with one list that takes part in drag and drop.
struct ListPane {
    QWidget window;
    // The list must be declared before the spy that connects to it. It has no parent until the
    // layout puts it into the window, which then owns and deletes it.
    TPTShellList* list = new TPTShellList;
    QSignalSpy filled{list, &TPTShellList::OnFillComplete};

    ListPane() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        window.resize(640, 480);
        list->model()->setChangePause(10);
        EnableDragAndDrop(list);
    }
    // Shows the window first and then fills the list, returning once the fill is complete or false
    // after ten seconds. The wait counts only signals that arrive after it begins, so it relies on
    // the fill finishing later, from the event loop.
    bool show(const ShellLocation& folder) {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        list->setFolder(folder);
        return filled.wait(10000);
    }
    bool show(const QByteArray& folder) { return show(ShellLocation::fileSystem(folder)); }
    // The view is asked for on each call and never kept, so the helpers follow the list when its
    // view style changes.
    QAbstractItemView* view() const { return list->currentView(); }
    QWidget* viewport() const { return view()->viewport(); }
    // Compares raw bytes, so names that are not UTF-8 are found too. An unknown name gives an
    // invalid index, and then pointOf has no meaningful point to return.
    QModelIndex index(const QByteArray& name) const {
        for (int row = 0; row < list->count(); ++row)
            if (list->ItemData(row).name == name)
                return list->model()->index(row, 0);
        return {};
    }
    QPoint pointOf(const QByteArray& name) const {
        // visualRect is in viewport coordinates, which is what the events sent to the viewport
        // need.
        return view()->visualRect(index(name)).center();
    }
    // A point of the list's background, below every item.
    QPoint background() const { return viewport()->rect().bottomRight() - QPoint(5, 5); }
    // Replaces the selection: it is cleared once and each name is then added to it.
    void select(const QList<QByteArray>& names) {
        list->selectionModel()->clearSelection();
        for (const QByteArray& name : names)
            list->selectionModel()->select(index(name), QItemSelectionModel::Select);
    }
    DropHighlight* highlight() const { return viewport()->findChild<DropHighlight*>(); }
};

// The caller owns the data and must keep it alive while events are sent, since a drop event holds
// only a pointer to it.
std::unique_ptr<QMimeData> filesData(const QList<QByteArray>& paths) {
    return std::unique_ptr<QMimeData>(MakeFileDragData(paths));
}

} // namespace

// Each test gets a fresh scratch tree from init, shows it in a list or tree, sends drag events to
// the viewport and then checks the files on disk. Paths in the tests are relative to that tree.
class TestDragDrop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dropFromAnotherProgram_data();
    void dropFromAnotherProgram();
    void dragFromOneListIntoAnother();
    void refusedDropsChangeNothing_data();
    void refusedDropsChangeNothing();
    void highlightShowsTheTarget();
    void treeDragsItsFoldersAndTakesDrops();
    void restingNearAnEdgeScrollsAndOnANodeOpensIt();
    void refreshWaitsForTheDragFromTheView();

private:
    QByteArray path(const QByteArray& relative) const { return scratch_->path() + '/' + relative; }
    std::unique_ptr<ScratchDir> scratch_;
};

void TestDragDrop::init() {
    // src/file.txt, src/folder/, dst/sub/, top/inner/ and alias -> top.
    scratch_ = std::make_unique<ScratchDir>();
    // Parents come before their children in this list, because mkdir creates only the last folder
    // of a path.
    for (const char* folder : {"src", "src/folder", "dst", "dst/sub", "top", "top/inner"})
        QVERIFY(::mkdir(path(folder), 0755) == 0);
    QVERIFY(WriteFile(path("src/file.txt"), "data"));
    // The link's target is relative, so alias/inner and top/inner are one folder under two paths.
    QVERIFY(::symlink("top", path("alias")) == 0);
}

void TestDragDrop::cleanup() {
    // Removing the tree after each row keeps a moved file from being missing in the next one.
    scratch_.reset();
}

void TestDragDrop::dropFromAnotherProgram_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QByteArray>("onto");   // item of dst dropped onto; empty: the background
    QTest::addColumn<QByteArray>("placed"); // where the file lands, below dst
    QTest::addColumn<Qt::DropAction>("action");
    // src and dst lie in the same scratch folder and so on one file system, where a drop without a
    // key moves.
    QTest::newRow("no key on one file system moves")
        << Qt::KeyboardModifiers() << QByteArray() << QByteArray("file.txt") << Qt::MoveAction;
    QTest::newRow("Ctrl copies") << Qt::KeyboardModifiers(Qt::ControlModifier) << QByteArray()
                                 << QByteArray("file.txt") << Qt::CopyAction;
    // The drop on an item goes one level deeper: the file lands in dst/sub, not in dst.
    QTest::newRow("onto a folder item goes into it")
        << Qt::KeyboardModifiers() << QByteArray("sub") << QByteArray("sub/file.txt")
        << Qt::MoveAction;
    QTest::newRow("Ctrl+Shift links")
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << QByteArray()
        << QByteArray("file.txt") << Qt::LinkAction;
}

void TestDragDrop::dropFromAnotherProgram() {
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QByteArray, onto);
    QFETCH(QByteArray, placed);
    QFETCH(Qt::DropAction, action);

    ListPane pane;
    QVERIFY(pane.show(path("dst")));
    // Another Qt program's drag: QMimeData::setUrls.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromUtf8(path("src/file.txt")))});
    const QPoint at = onto.isEmpty() ? pane.background() : pane.pointOf(onto);
    // For a background drop the point must really be free of items, or the row would test a drop
    // onto an item.
    QVERIFY(!onto.isEmpty() || !pane.view()->indexAt(at).isValid());

    const DropResult result = dropAt(pane.viewport(), at, &data, modifiers);
    QVERIFY(result.accepted);
    QCOMPARE(result.action, action);
    const QByteArray target = path("dst/" + placed);
    // A link is there as soon as the drop returns, so it is checked at once; moves and copies run
    // as a file operation that has to be waited for.
    if (action == Qt::LinkAction) {
        // readlink writes no terminating zero. The cleared buffer and the one byte held back
        // supply it.
        char link[4096] = {};
        QVERIFY(::readlink(target.constData(), link, sizeof link - 1) > 0);
        QCOMPARE(QByteArray(link), path("src/file.txt"));
    } else {
        QVERIFY(waitForOperation(&pane.window));
    }
    // Reading follows a link, so this one check covers moved, copied and linked files.
    QCOMPARE(ReadFile(target), QByteArray("data"));
    // Only a move takes the source away.
    QCOMPARE(Exists(path("src/file.txt")), action != Qt::MoveAction);
}

void TestDragDrop::dragFromOneListIntoAnother() {
    // The bytes 0xff and 0xfe occur in no valid UTF-8 text, so a name that passed through ordinary
    // text on the way would not come back the same.
    const QByteArray raw = "\xff\xfe raw.bin"; // not UTF-8
    QVERIFY(WriteFile(path("src/" + raw), "raw"));
    ListPane from, to;
    QVERIFY(from.show(path("src")));
    QVERIFY(to.show(path("dst")));
    from.select({raw, "file.txt"});

    // The press is on an item that is already selected, so the selection stays and both files go
    // along.
    QDrag* drag = pullFrom(from.view(), from.pointOf(raw));
    QVERIFY(drag);
    QCOMPARE(drag->supportedActions(), kOffered);
    QCOMPARE(drag->defaultAction(), Qt::CopyAction);
    // The file names arrive in a different order from the one they were selected in: file.txt
    // comes first although it was selected last.
    QCOMPARE(DroppedLocalPaths(drag->mimeData()),
             std::optional(QList<QByteArray>{path("src/file.txt"), path("src/" + raw)}));

    // No key is held and both folders are on one file system, so the target chooses a move even
    // though the drag's own default is a copy.
    const DropResult result = dropAt(to.viewport(), to.background(), drag->mimeData());
    QCOMPARE(result.action, Qt::MoveAction);
    QVERIFY(waitForOperation(&to.window));
    QCOMPARE(ReadFile(path("dst/" + raw)), QByteArray("raw"));
    QCOMPARE(ReadFile(path("dst/file.txt")), QByteArray("data"));
    QVERIFY(!Exists(path("src/" + raw)) && !Exists(path("src/file.txt")));

    // A press on an item that is not selected selects it and drags it alone; a press on
    // the background drags nothing.
    QVERIFY(from.filled.wait(10000)); // the moved files left the list
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // Qt deletes drags
    // The folder was not selected, so it must be dragged alone.
    QDrag* single = pullFrom(from.view(), from.pointOf("folder"));
    QVERIFY(single);
    QCOMPARE(DroppedLocalPaths(single->mimeData()),
             std::optional(QList<QByteArray>{path("src/folder")}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!pullFrom(from.view(), from.background()));
}

void TestDragDrop::refusedDropsChangeNothing_data() {
    QTest::addColumn<ShellLocation>("shown"); // the list's folder
    QTest::addColumn<QByteArray>("onto");     // item dropped onto; empty: the background
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const Qt::KeyboardModifiers none, ctrl(Qt::ControlModifier);
    // Without a key this is a move, which would put the file where it already is.
    QTest::newRow("a move into the folder it is in")
        << ShellLocation::fileSystem("src") << QByteArray() << QByteArray("src/file.txt") << none;
    // Ctrl asks for a copy, so the refusal is due to source and target being the same folder and
    // not to the rule about moves.
    QTest::newRow("a folder copied onto itself")
        << ShellLocation::fileSystem("dst") << QByteArray("sub") << QByteArray("dst/sub") << ctrl;
    // The target alias/inner is really top/inner, which lies inside the dragged top. The two paths
    // share no beginning below the scratch folder, so comparing them as text would miss it and the
    // copy would go into itself.
    QTest::newRow("a folder into its subfolder through a link")
        << ShellLocation::fileSystem("alias") << QByteArray("inner") << QByteArray("top") << ctrl;
    QTest::newRow("a web address") << ShellLocation::fileSystem("dst") << QByteArray()
                                   << QByteArray("https://example.org/file.txt") << ctrl;
    // A copy is asked for in the virtual folders as well, so the rule about moving a file to where
    // it is cannot be the cause.
    QTest::newRow("the Desktop, a virtual folder")
        << ShellLocation::desktop() << QByteArray() << QByteArray("src/file.txt") << ctrl;
    QTest::newRow("the Trash") << ShellLocation::trash() << QByteArray()
                               << QByteArray("src/file.txt") << ctrl;
}

void TestDragDrop::refusedDropsChangeNothing() {
    QFETCH(ShellLocation, shown);
    QFETCH(QByteArray, onto);
    QFETCH(QByteArray, uriList);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // The rows name paths below the scratch folder relative to it.
    if (shown.isFileSystem())
        shown = ShellLocation::fileSystem(path(shown.path()));
    QMimeData data;
    // A colon marks a complete address, which is used as it stands; anything else is a path below
    // the scratch folder and is turned into a file URL first.
    data.setData("text/uri-list", uriList.contains(':') ? uriList : UriListOf({path(uriList)}));

    // The listing covers the whole scratch tree, so a change at the source is noticed as well as
    // one at the target.
    const QList<QByteArray> before = TreeListing(scratch_->path());
    ListPane pane;
    QVERIFY(pane.show(shown));
    const QPoint at = onto.isEmpty() ? pane.background() : pane.pointOf(onto);
    const DropResult result = dropAt(pane.viewport(), at, &data, modifiers);
    QVERIFY(!result.accepted);
    QVERIFY(!pane.highlight()->isVisible());
    // Gives anything the drop might have queued a chance to run before the checks that nothing
    // happened.
    QCoreApplication::processEvents();
    QVERIFY(!pane.window.findChild<FileOperation*>());
    QCOMPARE(TreeListing(scratch_->path()), before);
}

void TestDragDrop::highlightShowsTheTarget() {
    ListPane pane;
    QVERIFY(pane.show(path("dst")));
    // The file is added while the list is showing the folder, so the list has to notice it and
    // fill again before the item has a position.
    QVERIFY(WriteFile(path("dst/plain"), "x"));
    QVERIFY(pane.filled.wait(10000));
    const auto data = filesData({path("src/file.txt")});
    QWidget* viewport = pane.viewport();
    // Sends one move and tells whether the view would take a drop there. No drop follows in this
    // test.
    auto moveTo = [&](const QPoint& pos) {
        QDragMoveEvent move(pos, kOffered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };
    // A drag begins with an enter event, so it is sent before the moves.
    QDragEnterEvent enter(pane.pointOf("sub"), kOffered, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());

    QVERIFY(moveTo(pane.pointOf("sub")));
    QVERIFY(pane.highlight()->isVisible());
    // Highlight and item rectangle are both in viewport coordinates and can be compared directly.
    QCOMPARE(pane.highlight()->geometry(), pane.view()->visualRect(pane.index("sub")));
    // Over a file the drop goes into the list's folder: the whole view is marked.
    QVERIFY(moveTo(pane.pointOf("plain")));
    QCOMPARE(pane.highlight()->geometry(), viewport->rect());

    // Leaving must hide the mark, as no drop comes that could do it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    QVERIFY(!pane.highlight()->isVisible());
    // Hovering alone must not have copied or moved anything.
    QCOMPARE(TreeListing(path("dst")), (QList<QByteArray>{"plain", "sub"}));
}

void TestDragDrop::treeDragsItsFoldersAndTakesDrops() {
    QWidget window;
    auto* tree = new TPTShellTree;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tree);
    window.resize(400, 600);
    EnableDragAndDrop(tree);
    QSignalSpy shown(tree, &TPTShellTree::folderToShow);
    tree->OpenPath(QString::fromUtf8(path("dst")));
    window.show();
    // The tree reaches the folder only after events have run, so the path is polled; the current
    // index is not used before that.
    QVERIFY(QTest::qWaitFor([&] { return tree->FolderPath() == QString::fromUtf8(path("dst")); },
                            10000));
    FolderTreeModel* model = tree->folderModel();
    const QModelIndex dst = tree->currentIndex();
    // src and dst are siblings, so src is looked up under the parent of dst, which is the current
    // node.
    const QModelIndex src = model->findChild(dst.parent(), ShellLocation::fileSystem(path("src")));
    QVERIFY(src.isValid());
    // Both nodes have to be in view, because a node scrolled out of sight has no point the mouse
    // could hit. dst is scrolled to last.
    tree->scrollTo(src);
    tree->scrollTo(dst);
    QWidget* viewport = tree->viewport();
    // Positions are worked out at each use, since rows may shift when the tree changes after a
    // drop.
    auto centre = [&](const QModelIndex& index) {
        return tree->visualRect(index).center();
    };

    QDrag* drag = pullFrom(tree, centre(src));
    QVERIFY(drag);
    QCOMPARE(DroppedLocalPaths(drag->mimeData()), std::optional(QList<QByteArray>{path("src")}));

    // Onto a node: into its folder. Onto the node of a folder's own ancestor: refused.
    const auto file = filesData({path("src/file.txt")});
    QCOMPARE(dropAt(viewport, centre(dst), file.get()).action, Qt::MoveAction);
    QVERIFY(waitForOperation(&window));
    QCOMPARE(ReadFile(path("dst/file.txt")), QByteArray("data"));

    // The scratch folder contains dst, so copying it there would put a folder inside itself.
    const auto parent = filesData({scratch_->path()});
    QVERIFY(!dropAt(viewport, centre(dst), parent.get(), Qt::ControlModifier).accepted);
    const auto folder = filesData({path("src/folder")});
    // The top node stands for no real folder, so there is nowhere to copy to.
    QVERIFY(!dropAt(viewport, centre(model->topIndex()), folder.get(), Qt::ControlModifier)
                 .accepted); // Desktop
    QVERIFY(Exists(path("src/folder")) && !Exists(path("dst/folder")));
}

void TestDragDrop::restingNearAnEdgeScrollsAndOnANodeOpensIt() {
    // Two hundred files make the list far longer than the 480 pixel window, so there is something
    // to scroll.
    for (int n = 0; n < 200; ++n)
        QVERIFY(WriteFile(path("dst/f" + QByteArray::number(n)), "x"));
    ListPane pane;
    // The style is chosen before the scroll bar is fetched, so that the bar belongs to the view in
    // use.
    pane.list->setViewStyle(3);
    QVERIFY(pane.show(path("dst")));
    QScrollBar* bar = pane.view()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    const auto data = filesData({path("src/file.txt")});
    // Three pixels above the lower edge, where a resting drag should scroll the list.
    const QPoint nearBottom(40, pane.viewport()->height() - 3);
    QDragEnterEvent enter(nearBottom, kOffered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.viewport(), &enter);
    QTRY_VERIFY(bar->value() > 0); // no further move event needed
    // Ends the drag over the list before the second half begins with a tree.
    QDragLeaveEvent leave;
    QApplication::sendEvent(pane.viewport(), &leave);

    QWidget window;
    auto* tree = new TPTShellTree(&window);
    window.resize(400, 600);
    EnableDragAndDrop(tree);
    tree->OpenPath(QString::fromUtf8(path("dst")));
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return tree->FolderPath() == QString::fromUtf8(path("dst")); },
                            10000));
    const QModelIndex src = tree->folderModel()->findChild(tree->currentIndex().parent(),
                                                           ShellLocation::fileSystem(path("src")));
    // The node must start out closed, or finding it open later would prove nothing. It has a
    // subfolder, so it can be opened.
    QVERIFY(src.isValid() && !tree->isExpanded(src));
    // Only the enter event is sent; opening the node must come from the mouse resting there.
    QDragEnterEvent overNode(tree->visualRect(src).center(), kOffered, data.get(), Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &overNode);
    QTRY_VERIFY(tree->isExpanded(src));
}

// Fault: a refresh run by the drag's nested event loop resets the items being dragged. It
// waits for the drag to end, and then runs.
void TestDragDrop::refreshWaitsForTheDragFromTheView() {
    ListPane pane;
    QVERIFY(pane.show(path("src")));
    pane.select({"file.txt"});
    // The drag handler is a child of the view, not of the list around it.
    auto* listDrag = pane.view()->findChild<ItemViewDragDrop*>();
    QVERIFY(listDrag);
    // Starts as true, so the test also fails when the drag never starts and the handler below
    // never runs.
    bool filledDuring = true;
    connect(listDrag, &ItemViewDragDrop::dragStarted, this, [&] {
        // Asks for a refresh in the middle of the drag and notes whether the model began to fill
        // at once.
        pane.list->RefreshList();
        filledDuring = pane.list->model()->isFilling();
    });
    const qsizetype fills = pane.filled.size();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pullFrom(pane.view(), pane.pointOf("file.txt")));
    QVERIFY(!filledDuring);
    QVERIFY(!pane.list->isDragUnderWay());
    // By the time the pull returns the drag is over, and the postponed refresh must already have
    // begun.
    QVERIFY(pane.list->model()->isFilling());
    QVERIFY(pane.filled.wait(10000));
    // One request gives exactly one fill: it is neither lost nor run twice.
    QCOMPARE(pane.filled.size(), fills + 1);

    QWidget window;
    auto* tree = new TPTShellTree;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(tree);
    window.resize(400, 600);
    EnableDragAndDrop(tree);
    tree->OpenPath(QString::fromUtf8(path("src")));
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return tree->FolderPath() == QString::fromUtf8(path("src")); },
                            10000));
    // The tree's first build has to be finished, or one of its own resets could be counted as
    // coming from the refresh.
    QVERIFY(QTest::qWaitFor([&] { return !tree->isRebuilding(); }, 10000));
    auto* treeDrag = tree->findChild<ItemViewDragDrop*>();
    QVERIFY(treeDrag);
    QSignalSpy resets(tree->folderModel(), &QAbstractItemModel::modelReset);
    // Starts at -1, so a drag that never starts cannot pass for one with no resets.
    qsizetype resetsDuring = -1;
    connect(treeDrag, &ItemViewDragDrop::dragStarted, this, [&] {
        tree->RefreshTree();
        resetsDuring = resets.size();
    });
    // The current node is brought into view first, so that its rectangle has a point to press on.
    tree->scrollTo(tree->currentIndex());
    QVERIFY(pullFrom(tree, tree->visualRect(tree->currentIndex()).center()));
    QCOMPARE(resetsDuring, 0);
    QVERIFY(!tree->isDragUnderWay());
    // The one reset comes after the drag has ended, since none was counted while it ran.
    QCOMPARE(resets.size(), 1);
    QVERIFY(QTest::qWaitFor([&] { return !tree->isRebuilding(); }, 10000));
    // The rebuilt tree must still be on the folder it showed before the refresh.
    QCOMPARE(tree->FolderPath(), QString::fromUtf8(path("src")));
}

DYRAFOLD_TEST_MAIN(TestDragDrop)
#include "tst_drag_drop.moc"
