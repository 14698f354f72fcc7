/*
 * Renames one file through a modal dialog. StartRename() reads the folder and the focused item,
 * records them in the RenameState and opens the dialog only when both paths could be tested and
 * the item is not a folder. The dialog holds that state by reference, so the state must outlive
 * it. ButtOKClick() checks the typed name, tests the target path and then renames, telling a
 * refusal in a message box. Paths stay raw bytes; decoded text serves for display and typing.
 */
#include "FormRename.h"

#include "platform/application/ErrorBox.h"
#include "platform/errors/Failure.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/RenameInFolder.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Gives the whole path when it holds no "/" (-1 + 1 = 0), and nothing when it ends in one.
QByteArray lastComponent(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

void tellIn(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    box.exec();
}

// Of a path tested before the rename, whose file system did not answer.
QString nothingRenamed(const QByteArray& path) {
    return NotRespondingText(path) + TFormRename::tr(": nothing was renamed.");
}

} // namespace

void StartRename(const TPTShellTree& tree, const TPTShellList& list, RenameState& state,
                 QWidget* parent) {
    const QByteArray folder = tree.selectedLocation().path();
    const std::optional<PathKind> folderKind = ReadPathKind(folder);
    if (!folderKind) {
        tellIn(parent, nothingRenamed(folder));
        return;
    }
    if (*folderKind != PathKind::Folder)
        return;
    const std::optional<ShellItemData> item = list.FocusedItemData();
    if (!item)
        return;
    // "/home" becomes "/home/" and "/" stays as it is, so a name can be appended directly. Both
    // fields are written before the item is tested and keep their new values when the function
    // then returns early.
    state.RenamePrefix = folder.endsWith('/') ? folder : folder + '/';
    // A virtual item adds no name, so the path is the folder's own and the folder test below turns
    // it away.
    state.RenameSource = state.RenamePrefix + (item->virtualItem ? QByteArray() : item->name);
    const std::optional<PathKind> sourceKind = ReadPathKind(state.RenameSource);
    if (!sourceKind) {
        tellIn(parent, nothingRenamed(state.RenameSource));
        return;
    }
    if (*sourceKind == PathKind::Folder)
        return; // a folder, or an item without a file-system name
    TFormRename dialog(state, parent);
    dialog.exec();
}

TFormRename::TFormRename(const RenameState& state, QWidget* parent)
    : QDialog(parent)
    , state_(state) {
    setObjectName(QStringLiteral("FormRename"));
    setWindowTitle(QStringLiteral("Dyrafold Orbelline 99 v1.3 - Rename"));
    setFixedSize(329, 92);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 8, 313, 17);
    Label2->setTextFormat(Qt::PlainText);
    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setGeometry(8, 32, 313, 21);
    EditName->setAccessibleName(tr("New name"));
    Label2->setBuddy(EditName);
    ButtOK = new QPushButton(tr("OK"), this);
    ButtOK->setObjectName(QStringLiteral("ButtOK"));
    ButtOK->setGeometry(168, 64, 75, 23);
    ButtOK->setDefault(true);
    ButtCancel = new QPushButton(tr("Cancel"), this);
    ButtCancel->setObjectName(QStringLiteral("ButtCancel"));
    ButtCancel->setGeometry(248, 64, 75, 23);
    setTabOrder(EditName, ButtOK);
    setTabOrder(ButtOK, ButtCancel);

    // accept() also runs when ButtOKClick() returned early, so the dialog closes after a refused
    // name just as after a rename.
    connect(ButtOK, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { ButtOKClick(); });
        accept();
    });
    // Escape and the close box reject the dialog, as Cancel does.
    connect(ButtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A dialog can be shown again, for instance after being minimised; filling the fields just once
// keeps what the user has typed by then.
void TFormRename::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TFormRename::FormActivate() {
    shownName_ = QString::fromUtf8(lastComponent(state_.RenameSource));
    Label2->setText(QStringLiteral("New name for \"%1\":").arg(shownName_));
    EditName->setText(shownName_);
    EditName->selectAll();
    EditName->setFocus();
}

void TFormRename::ButtOKClick() {
    const QString typed = EditName->text();
    const QByteArray oldName = lastComponent(state_.RenameSource);
    // A name that is not UTF-8 is shown with replacement characters; left as shown, it is
    // still the file's own name, not a new one made of those characters.
    const QByteArray newName = typed == shownName_ ? oldName : typed.toUtf8();
    if (newName.isEmpty()) {
        tell(tr("Type a new name for the file."));
        return;
    }
    if (newName.contains('/') || newName == "." || newName == "..") {
        tell(tr("\"%1\" cannot be a file name: a name holds no \"/\" and is not \".\" or \"..\".")
                 .arg(typed));
        return;
    }
    // The prefix "/home/" gives the folder "/home"; the size test keeps the root "/" from becoming
    // empty.
    QByteArray folder = state_.RenamePrefix;
    if (folder.size() > 1)
        folder.chop(1);
    const QByteArray target = state_.RenamePrefix + newName;
    const std::optional<PathKind> targetKind = ReadPathKind(target);
    if (!targetKind) {
        tell(nothingRenamed(target));
        return;
    }
    // An unchanged name ends here too, since the target is then the source file itself. A folder
    // of that name passes this test and is left to the rename call, which does not replace.
    if (*targetKind == PathKind::File) {
        tell(QString::fromUtf8(target) + QStringLiteral(":  existing filename."));
        return;
    }
    try {
        // Never replaces, even a file made just now.
        RenameInFolderBriefly(folder, oldName, newName);
    } catch (const Failure& failure) {
        tell(failure.message() + u'.');
    }
}

void TFormRename::tell(const QString& message) {
    tellIn(this, message);
}
