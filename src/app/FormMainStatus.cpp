// The main window's handlers of the status lines, the view styles and the file filters.

#include "FormMain.h"
#include "panes/FolderPane.h"
#include "panes/FormatByteSize.h"
#include "panes/MaskRules.h"
#include "panes/PaneTotals.h"
#include "platform/application/ErrorBox.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/THistoryComboBox.h"
#include "preview/PreviewPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>

// Keeps each pane's status lines, view style and file filter in step with what the user does in
// its list and toolbar. List events lead to showSelectionTotals or ShowPaneTotals, the view button
// and menu items both end in chooseViewStyle, and the filter field is applied while it changes but
// tidied and recorded only when it is left.
void TFormMain::connectPaneHandlers(TFolderPane& pane) {
    TPTShellList* list = pane.list;
    TFolderPane* p = &pane;
    connect(list, &TPTShellList::OnClick, this, Guarded([this, p] { showSelectionTotals(*p); }));
    connect(list, &TPTShellList::OnKeyUp, this, Guarded([this, p] { showSelectionTotals(*p); }));
    connect(list, &TPTShellList::OnExit, this, Guarded([this, p] { ShowPaneTotals(*p); }));
    connect(list, &TPTShellList::OnFillComplete, this, Guarded([this, p] { ShowPaneTotals(*p); }));

    for (int style = 0; style < 4; ++style)
        connect(pane.viewStyleItems[style], &QAction::triggered, this,
                Guarded([this, p, style] { chooseViewStyle(*p, style); }));
    connect(pane.viewsButton, &QToolButton::clicked, this,
            Guarded([this, p] { stepViewStyle(*p); }));

    connect(pane.maskCombo, &THistoryComboBox::OnChange, this,
            Guarded([this, p] { applyMask(*p); }));
    // Leaving the field differs by pane, because pane 2 records its mask through pane 1's field.
    if (p == pane1_)
        connect(pane.maskCombo, &THistoryComboBox::OnExit, this,
                Guarded([this] { EditMaskExit(); }));
    else
        connect(pane.maskCombo, &THistoryComboBox::OnExit, this,
                Guarded([this] { EditMask2Exit(); }));
}

void TFormMain::ShowPaneTotals(TFolderPane& pane) {
    if (startupInProgress_)
        return;
    const PaneItemCount count = CountPaneItems(*pane.totals, true);
    pane.objectsLabel->setText(ObjectCountText(count.objects, false));
    ShowFolderBytes(pane.detailsLabel, count.bytes, pane.tree->selectedLocation());
}

void TFormMain::showSelectionTotals(TFolderPane& pane) {
    const PaneItemCount count = CountPaneItems(*pane.totals, false);
    pane.objectsLabel->setText(ObjectCountText(count.objects, true));
    ShowDetailsText(pane.detailsLabel, count.bytes == 0 ? QString() : FormatByteSize(count.bytes));
    // An empty selection falls back to the pane's totals. One selected file of 0 bytes still
    // counts as an object, so it keeps its count beside a blank size.
    if (count.objects == 0 && count.bytes == 0)
        ShowPaneTotals(pane);
    // Focus in the list also makes runVerb act on the list rather than the tree.
    pane.list->setFocus();
    if (CheckViewer->isChecked())
        preview_->ShowPreviewOfSelection(*pane.tree, *pane.list);
}

// The mark lets SaveSettings write this style even if loading never reached it. Setting the checks
// here does not emit triggered, so the handler is not entered again.
void TFormMain::chooseViewStyle(TFolderPane& pane, int style) {
    styleTaken_[pane.number() - 1] = true;
    pane.list->setViewStyle(style);
    for (int i = 0; i < 4; ++i)
        pane.viewStyleItems[i]->setChecked(i == style);
}

void TFormMain::stepViewStyle(TFolderPane& pane) {
    // Large icons, small icons, list, details, and round again; from no mark, large icons.
    int next = 0;
    // Details is left out of the search, so it ends at 0 like no mark at all: list (2) gives 3,
    // details (3) gives 0.
    for (int style = 0; style < 3; ++style) {
        if (pane.viewStyleItems[style]->isChecked()) {
            next = style + 1;
            break;
        }
    }
    chooseViewStyle(pane, next);
}

// Runs on each change of the text, so a half-typed mask that is not valid leaves the previous
// filter in force.
void TFormMain::applyMask(TFolderPane& pane) {
    const QString text = pane.maskCombo->currentText();
    if (IsValidMask(text))
        pane.list->setFileFilter(text);
}

// "*.TXT" becomes "*.txt", while the two characters "*." are replaced by the mask for all files.
// The result tells the exit handlers whether the text may enter the history.
bool TFormMain::tidyMask(TFolderPane& pane) {
    THistoryComboBox* field = pane.maskCombo;
    QString text = LowerCaseAsciiLetters(field->currentText());
    if (text.size() < 3) {
        text = kAllFilesMask;
        // The field must not read "*.*" while the list stays filtered.
        pane.list->setFileFilter(kAllFilesMask);
    }
    field->setEditText(text);
    return IsValidMask(text);
}

void TFormMain::EditMaskExit() {
    if (tidyMask(*pane1_))
        pane1_->maskCombo->SaveHistory();
}

void TFormMain::EditMask2Exit() {
    if (!tidyMask(*pane2_))
        return;
    // Pane 2's masks are recorded through pane 1's field, which keeps showing its own text.
    THistoryComboBox* mask1 = pane1_->maskCombo;
    // Taken before the history calls and put back after them, so that pane 1's field does not end
    // up showing pane 2's mask.
    const QString shown = mask1->currentText();
    mask1->AddToHistory(pane2_->maskCombo->currentText());
    mask1->SaveHistory();
    mask1->setEditText(shown);
}
