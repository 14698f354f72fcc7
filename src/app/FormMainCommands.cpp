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

// Connects the toolbar buttons and list menus of both panes to the form's click handlers, and
// carries out the file commands behind them. Each handler passes its own pane to runVerb,
// createNewFolder or searchFolder, so the work is written once for both. These keep no state: what
// a command acts on is read from the pane's focus and selection at the moment of the click.
void TFormMain::connectCommandHandlers() {
    using Handler = void (TFormMain::*)();
    // The button is named by a pointer to member, so one row finds the matching button in either
    // pane.
    struct Command {
        TToolbarButton97* TFolderPane::*button;
        Handler pane1;
        Handler pane2;
    };
    static constexpr Command kCommands[] = {
        {&TFolderPane::newFolderButton, &TFormMain::ButtNewFolderClick,
         &TFormMain::ButtNewFolder2Click},
        {&TFolderPane::cutButton, &TFormMain::CutButton1Click, &TFormMain::CutButton2Click},
        {&TFolderPane::copyButton, &TFormMain::CopyButtonClick, &TFormMain::CopyButton2Click},
        {&TFolderPane::pasteButton, &TFormMain::PasteButtonClick, &TFormMain::PasteButton2Click},
        {&TFolderPane::deleteButton, &TFormMain::DeleteBtnClick, &TFormMain::DeleteBtn2Click},
        {&TFolderPane::propertiesButton, &TFormMain::PropertyButtonClick,
         &TFormMain::PropertyButton2Click},
    };
    const auto connectClick = [this](QToolButton* button, Handler handler) {
        connect(button, &QToolButton::clicked, this,
                Guarded([this, handler] { (this->*handler)(); }));
    };
    for (const Command& command : kCommands) {
        connectClick(pane1_->*command.button, command.pane1);
        connectClick(pane2_->*command.button, command.pane2);
    }
    connectClick(pane1_->searchButton, &TFormMain::ButtSearch1Click);
    connectClick(pane2_->searchButton, &TFormMain::ButtSearch2Click);

    // The lists show these menus themselves when right-clicked with nothing selected.
    pane1_->list->setPopupMenu(pane1_->listMenu);
    pane2_->list->setPopupMenu(pane2_->listMenu);
    // The menu's first action is taken to be Paste, so an action inserted before it would paste
    // instead.
    connect(pane1_->listMenu->actions().constFirst(), &QAction::triggered, this,
            Guarded([this] { PasteButtonClick(); }));
    connect(pane2_->listMenu->actions().constFirst(), &QAction::triggered, this,
            Guarded([this] { PasteButton2Click(); }));
}

void TFormMain::runVerb(TFolderPane& pane, const QString& verb) {
    // The toolbar buttons never take the focus, so it is where the user last worked.
    if (pane.tree->hasFocus()) {
        // With the tree focused the command ends here even when no node is selected; it must not
        // fall through to the list, where "delete" would hit other items.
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

// The folder is tested before anything is made: no readable kind gives an error box, a location
// that is not a folder does nothing.
void TFormMain::createNewFolder(TFolderPane& pane) {
    const QByteArray folder = pane.tree->selectedLocation().path();
    const std::optional<PathKind> kind = ReadPathKind(folder);
    if (!kind)
        ShowErrorBox(NotRespondingText(folder) + tr(": no folder was made."));
    else if (*kind == PathKind::Folder)
        pane.list->CreateNewFolder(true);
}

// Unlike runVerb this ignores the focus: the search starts from the tree's selected node.
void TFormMain::searchFolder(TFolderPane& pane) {
    const QModelIndex node = pane.tree->selectedNode();
    if (node.isValid())
        pane.tree->InvokeNodeVerb(node, QStringLiteral("find"));
}
