/*
 * Brings a pane to a known state for a test: the folder is opened through the tree, and the list
 * is then watched until it has filled.
 */
#include "PaneDriving.h"

#include "panes/FolderPane.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

int IndexOf(const TPTShellList* list, const QByteArray& name) {
    for (int i = 0; i < list->count(); ++i)
        if (list->ItemData(i).name == name)
            return i;
    return -1;
}

bool ShowFolder(TFolderPane* pane, const ShellLocation& folder) {
    // The spy exists before OpenLocation, so a fill that completes inside that call is counted
    // too.
    QSignalSpy filled(pane->list, &TPTShellList::OnFillComplete);
    pane->tree->OpenLocation(folder);
    // A matching folder alone is not enough, since the fill may still be under way. Each completed
    // fill starts a new wait of five seconds.
    while (pane->list->folder() != folder || filled.isEmpty()) {
        if (!filled.wait(5000))
            return false;
    }
    return true;
}

void SelectOnly(TPTShellList* list, int index) {
    QVERIFY(index >= 0);
    list->selectionModel()->clearSelection();
    list->selectionModel()->select(list->model()->index(index, 0), QItemSelectionModel::Select);
}
