// The file commands of both panes' toolbars and list menus.

#include "FormMain.h"
#include "panes/FolderPane.h"
#include "platform/application/ErrorBox.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/widgets/FlatButtons.h"

#include <QAction>
#include <QMenu>

void TFormMain::connectCommandHandlers(TFolderPane& pane) {
    TFolderPane* p = &pane;
    const auto onClick = [this](QToolButton* button, auto handler) {
        connect(button, &QToolButton::clicked, this, Guarded(handler));
    };
    onClick(pane.newFolderButton, [this, p] { createNewFolder(*p); });
    onClick(pane.cutButton, [this, p] { runVerb(*p, QStringLiteral("cut")); });
    onClick(pane.copyButton, [this, p] { runVerb(*p, QStringLiteral("copy")); });
    onClick(pane.pasteButton, [this, p] { runVerb(*p, QStringLiteral("paste")); });
    onClick(pane.deleteButton, [this, p] { runVerb(*p, QStringLiteral("delete")); });
    onClick(pane.propertiesButton, [this, p] { runVerb(*p, QStringLiteral("properties")); });
    onClick(pane.searchButton, [this, p] { searchFolder(*p); });

    // The list shows this menu itself when it is right-clicked with nothing selected.
    pane.list->setPopupMenu(pane.listMenu);
    connect(pane.listMenu->actions().constFirst(), &QAction::triggered, this,
            Guarded([this, p] { runVerb(*p, QStringLiteral("paste")); }));
}

void TFormMain::runVerb(TFolderPane& pane, const QString& verb) {
    // The toolbar buttons never take the focus, so it is where the user last worked.
    if (pane.tree->hasFocus()) {
        const QModelIndex node = pane.tree->selectedNode();
        if (node.isValid())
            pane.tree->InvokeNodeVerb(node, verb);
        return;
    }
    // Paste goes into the list's folder whatever is selected there.
    if (verb == QLatin1String("paste"))
        pane.list->InvokeFolderVerb(verb);
    else
        pane.list->InvokeSelectionVerb(verb);
}

void TFormMain::createNewFolder(TFolderPane& pane) {
    if (IsExistingFolder(pane.tree->selectedLocation().path()))
        pane.list->CreateNewFolder(true);
}

void TFormMain::searchFolder(TFolderPane& pane) {
    const QModelIndex node = pane.tree->selectedNode();
    if (node.isValid())
        pane.tree->InvokeNodeVerb(node, QStringLiteral("find"));
}
