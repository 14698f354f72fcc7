// Guards the rule a drop of files follows: which action the keys and the file systems give,
// and the drops refused (onto itself, into its own subfolder, a move to where it already is,
// an action the drag does not offer, nowhere to drop).

#include "platform/shell/dragdrop/DropDecision.h"

#include <QTest>

// Checks one decision function against a table. decide_data() fills each row with the sources,
// target, held keys and offered actions of a drop, plus the expected action, accepted paths and
// refusal; decide() then runs once per row. The rows share the constant items and targets below,
// whose device and inode numbers are made up, so no real file is touched. The types are declared
// as metatypes because Qt Test stores and fetches table cells by type.
Q_DECLARE_METATYPE(DropAction)
Q_DECLARE_METATYPE(DropRefusal)
Q_DECLARE_METATYPE(DropSource)
Q_DECLARE_METATYPE(DropTarget)

namespace {

// Device 1 holds "/" (inode 2), /home (10), /home/docs (11) and /home/docs/sub (12);
// device 2 is a stick mounted at /media/usb.
constexpr FileIdentity kRoot{1, 2}, kHome{1, 10}, kDocs{1, 11}, kSub{1, 12}, kUsb{2, 2};

// The first identity is the item's own, the second that of the folder holding it. Both are always
// set here; an item that can't be read has to be built by hand, as kVanished is.
DropSource source(const QByteArray& path, FileIdentity self, FileIdentity folder,
                  bool removable = true) {
    return {path, self, folder, removable};
}

const DropSource kFileInDocs = source("/home/docs/a", {1, 100}, kDocs);
const DropSource kOtherFileInDocs = source("/home/docs/b", {1, 101}, kDocs);
const DropSource kFileInHome = source("/home/c", {1, 102}, kHome);
const DropSource kFileOnUsb = source("/media/usb/d", {2, 200}, kUsb);
// Differs from kFileInDocs in the removable flag, apart from name and inode, so a changed result
// can only come from that flag.
const DropSource kLockedFile = source("/home/docs/e", {1, 103}, kDocs, false);
const DropSource kVanished{"/home/docs/gone", std::nullopt, std::nullopt, false};
// Its own identity is kDocs, the same value that appears in the target chains below. That match is
// what exposes a folder being dropped onto or below itself.
const DropSource kDocsFolder = source("/home/docs", kDocs, kHome);
const DropSource kSubFolder = source("/home/docs/sub", kSub, kDocs);

// A chain starts with the target folder itself and climbs to the root, so the first entry also
// tells which device the drop lands on.
const DropTarget kIntoSub{"/home/docs/sub", {kSub, kDocs, kHome, kRoot}};
const DropTarget kIntoDocs{"/home/docs", {kDocs, kHome, kRoot}};
// The chain crosses a mount: the stick's top folder is on device 2, the folders above it on device
// 1. Since kUsb and kRoot both have inode 2, identities must be compared by device and inode
// together.
const DropTarget kIntoUsb{"/media/usb", {kUsb, FileIdentity{1, 20}, kRoot}};
// The path is filled in, so it is the empty chain that marks a target as unusable.
const DropTarget kNowhere{"/gone", {}};

constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

} // namespace

class TestDropDecision : public QObject {
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
};

// Values streamed into a row fill the columns in the order they are added here, and each must have
// exactly its column's type.
void TestDropDecision::decide_data() {
    QTest::addColumn<QList<DropSource>>("sources");
    QTest::addColumn<DropTarget>("target");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<DropAction>("action");
    QTest::addColumn<QList<QByteArray>>("taken");
    QTest::addColumn<DropRefusal>("refusal");

    using L = QList<DropSource>;
    using P = QList<QByteArray>;
    const auto none = DropAction::None;
    const auto ok = DropRefusal::None;

    // No key held: the file systems and the source folders decide.
    QTest::newRow("same file system moves")
        << L{kFileInDocs, kFileInHome} << kIntoSub << kNone << kAll << DropAction::Move
        << P{"/home/docs/a", "/home/c"} << ok;
    // The file is on device 1 and the first chain entry on device 2. The later entries on device 1
    // must not count as the target's file system.
    QTest::newRow("another file system copies") << L{kFileInDocs} << kIntoUsb << kNone << kAll
                                                << DropAction::Copy << P{"/home/docs/a"} << ok;
    // One action holds for the whole drop: /home/docs/a alone would move, but the file from device
    // 2 turns both into copies.
    QTest::newRow("one item from another file system copies all")
        << L{kFileInDocs, kFileOnUsb} << kIntoSub << kNone << kAll << DropAction::Copy
        << P{"/home/docs/a", "/media/usb/d"} << ok;
    QTest::newRow("an item that cannot be removed copies")
        << L{kFileInDocs, kLockedFile} << kIntoSub << kNone << kAll << DropAction::Copy
        << P{"/home/docs/a", "/home/docs/e"} << ok;
    QTest::newRow("an item that cannot be read copies (the copy reports it)")
        << L{kVanished} << kIntoSub << kNone << kAll << DropAction::Copy << P{"/home/docs/gone"}
        << ok;
    // The explicit conversion is needed because a bare Qt::AltModifier is a single enum value, not
    // the flags type of the column.
    QTest::newRow("Alt alone counts as no key")
        << L{kFileInDocs} << kIntoSub << Qt::KeyboardModifiers(Qt::AltModifier) << kAll
        << DropAction::Move << P{"/home/docs/a"} << ok;
    // Device 1 to device 1 would move by default. With no key held the action is only a
    // preference, so it gives way to the one offered.
    QTest::newRow("a move not offered becomes a copy")
        << L{kFileInDocs} << kIntoSub << kNone << Qt::DropActions(Qt::CopyAction)
        << DropAction::Copy << P{"/home/docs/a"} << ok;
    QTest::newRow("a copy not offered becomes a move")
        << L{kFileOnUsb} << kIntoSub << kNone << Qt::DropActions(Qt::MoveAction) << DropAction::Move
        << P{"/media/usb/d"} << ok;
    // The default only switches between copy and move; a link has to be asked for with the keys.
    QTest::newRow("a drag offering only links takes nothing by default")
        << L{kFileInDocs} << kIntoSub << kNone << Qt::DropActions(Qt::LinkAction) << none << P{}
        << DropRefusal::ActionNotOffered;

    // Keys force the action.
    QTest::newRow("Ctrl copies on one file system") << L{kFileInDocs} << kIntoSub << kCtrl << kAll
                                                    << DropAction::Copy << P{"/home/docs/a"} << ok;
    QTest::newRow("Shift moves across file systems") << L{kFileInDocs} << kIntoUsb << kShift << kAll
                                                     << DropAction::Move << P{"/home/docs/a"} << ok;
    QTest::newRow("Shift moves what cannot be removed (the move reports it)")
        << L{kLockedFile} << kIntoSub << kShift << kAll << DropAction::Move << P{"/home/docs/e"}
        << ok;
    QTest::newRow("Ctrl+Shift links") << L{kFileInDocs} << kIntoUsb << kCtrlShift << kAll
                                      << DropAction::Link << P{"/home/docs/a"} << ok;
    // A forced action has no substitute: copy and move are both offered here, yet the drop is
    // refused.
    QTest::newRow("Ctrl+Shift without links offered")
        << L{kFileInDocs} << kIntoUsb << kCtrlShift
        << Qt::DropActions(Qt::CopyAction | Qt::MoveAction) << none << P{}
        << DropRefusal::ActionNotOffered;
    // The same drop without Shift ends as a copy in an earlier row; holding the key turns the
    // missing move into a refusal.
    QTest::newRow("Shift when only copies are offered")
        << L{kFileInDocs} << kIntoSub << kShift << Qt::DropActions(Qt::CopyAction) << none << P{}
        << DropRefusal::ActionNotOffered;

    // Where it already is.
    QTest::newRow("a move into its own folder has nothing to do")
        << L{kFileInDocs, kOtherFileInDocs} << kIntoDocs << kNone << kAll << none << P{}
        << DropRefusal::AlreadyThere;
    // Items are filtered one by one for a move. The folder of /home/docs/a is {1, 11}, equal to
    // the first chain entry, so it is left out; /home/c has folder {1, 10} and stays. AlreadyThere
    // is given only when nothing remains.
    QTest::newRow("a move leaves out what is already there")
        << L{kFileInDocs, kFileInHome} << kIntoDocs << kShift << kAll << DropAction::Move
        << P{"/home/c"} << ok;
    QTest::newRow("a copy into its own folder makes a copy")
        << L{kFileInDocs} << kIntoDocs << kCtrl << kAll << DropAction::Copy << P{"/home/docs/a"}
        << ok;

    // Into itself, whatever the keys.
    QTest::newRow("a folder onto itself") << L{kFileInHome, kSubFolder} << kIntoSub << kNone << kAll
                                          << none << P{} << DropRefusal::OntoItself;
    QTest::newRow("a folder copied onto itself")
        << L{kSubFolder} << kIntoSub << kCtrl << kAll << none << P{} << DropRefusal::OntoItself;
    // kDocs is the second entry of the chain, not the first, which makes this a subfolder case
    // instead of OntoItself.
    QTest::newRow("a folder into its subfolder") << L{kDocsFolder} << kIntoSub << kCtrl << kAll
                                                 << none << P{} << DropRefusal::IntoOwnSubfolder;
    QTest::newRow("a folder linked into its subfolder")
        << L{kDocsFolder} << kIntoSub << kCtrlShift << kAll << none << P{}
        << DropRefusal::IntoOwnSubfolder;

    // Nothing to work with.
    QTest::newRow("no target folder")
        << L{kFileInDocs} << kNowhere << kCtrl << kAll << none << P{} << DropRefusal::NoTarget;
    QTest::newRow("no sources") << L{} << kIntoSub << kNone << kAll << none << P{}
                                << DropRefusal::NoSources;
}

void TestDropDecision::decide() {
    QFETCH(QList<DropSource>, sources);
    QFETCH(DropTarget, target);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::DropActions, offered);
    QFETCH(DropAction, action);
    QFETCH(QList<QByteArray>, taken);
    QFETCH(DropRefusal, refusal);

    // QCOMPARE leaves the function at the first mismatch, so a wrong action hides a wrong list or
    // refusal. Comparing the lists also fixes the order of the accepted paths.
    const DropDecision decision = DecideDrop(sources, target, modifiers, offered);
    QCOMPARE(decision.action, action);
    QCOMPARE(decision.sources, taken);
    QCOMPARE(decision.refusal, refusal);
}

// No application object is created, so code under test must not depend on one. The moc include
// below is needed because the Q_OBJECT class lives in a .cpp file.
QTEST_APPLESS_MAIN(TestDropDecision)
#include "tst_drop_decision.moc"
