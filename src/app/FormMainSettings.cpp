// The main window's settings: what LoadSettings reads and SaveSettings writes.

#include "FormMain.h"
#include "SettingsNames.h"
#include "panes/FolderPane.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/store/TRegistry.h"
#include "platform/widgets/FlatButtons.h"

#include <QAction>

namespace {

// Where a pane goes when no last folder was ever stored.
const QString kDefaultFolder = QStringLiteral("/");

} // namespace

// Moves the panes' folders and view styles and the speed directory slots between the settings
// store and the window. LoadSettings reads folders, then slots, then styles, and marks each folder
// or style as taken just before reading it. SaveSettings consults those marks, so an error halfway
// through loading leaves the later values unmarked and their stored settings untouched.
void TFormMain::LoadSettings() {
    using namespace SettingsNames;
    TRegistry store;
    if (!store.OpenKey(kProgramKeyFromRoot, false))
        return;

    for (int number : {1, 2}) {
        TPTShellTree* tree = pane(number).tree;
        // Reached, even when the value turns out unreadable: it is then replaced at the close.
        folderTaken_[number - 1] = true;
        if (store.ValueExists(lastPathRead(number))) {
            tree->OpenPathIfFolder(store.ReadString(lastPathRead(number)));
        } else {
            tree->OpenPath(kDefaultFolder);
        }
    }

    // Names count from 1 and the array from 0: SpeedDir1Path2 fills SpeedDirs_[0].Path2. A missing
    // value leaves the slot's field as it was.
    for (int n = 1; n <= kSpeedDirCount; ++n) {
        SpeedDirSlot& slot = SpeedDirs_[n - 1];
        if (store.ValueExists(speedDirName(n))) {
            slot.setName(store.ReadString(speedDirName(n)));
            setSpeedDirCaption(n, slot.Name);
        }
        if (store.ValueExists(speedDirPath(n, 1)))
            slot.Path1 = store.ReadString(speedDirPath(n, 1));
        if (store.ValueExists(speedDirPath(n, 2)))
            slot.Path2 = store.ReadString(speedDirPath(n, 2));
    }

    for (int number : {1, 2}) {
        styleTaken_[number - 1] = true;
        if (!store.ValueExists(dirStyle(number)))
            continue;
        const qint32 style = store.ReadInteger(dirStyle(number));
        // The style indexes viewStyleItems, so a value such as 4 must be dropped before use.
        if (style < 0 || style > 3)
            continue;
        // setChecked does not emit triggered, so chooseViewStyle does not run and the list needs
        // its own call.
        TFolderPane& p = pane(number);
        p.viewStyleItems[style]->setChecked(true);
        p.list->setViewStyle(style);
    }
}

void TFormMain::SaveSettings() {
    using namespace SettingsNames;
    TRegistry store;
    if (!store.OpenKey(kProgramKeyFromRoot, false))
        return;

    for (int number : {1, 2}) {
        if (styleTaken_[number - 1])
            store.WriteInteger(dirStyle(number), pane(number).list->ViewStyle());
        // An empty path is not written, which keeps the last stored folder.
        const QString folder = pane(number).tree->FolderPath();
        if (folderTaken_[number - 1] && !folder.isEmpty())
            store.WriteString(lastPathWritten(number), folder);
    }

    for (int n = 1; n <= kSpeedDirCount; ++n) {
        const SpeedDirSlot& slot = SpeedDirs_[n - 1];
        // One path is enough for the slot to be written whole, the other path then being stored
        // empty.
        if (slot.Path1.isEmpty() && slot.Path2.isEmpty())
            continue;
        store.WriteString(speedDirName(n), slot.Name);
        store.WriteString(speedDirPath(n, 1), slot.Path1);
        store.WriteString(speedDirPath(n, 2), slot.Path2);
    }
}
