#pragma once

#include <QWidget>
#include <array>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class ListTotals;
class TDock97;
class THistoryComboBox;
class TOfficeButton;
class TPTShellCombo;
class TPTShellList;
class TPTShellTree;
class TPTSplitter;
class TSpeedButton;
class TToolbarButton97;

// The designed names of one pane's controls; pane 1 and pane 2 differ only in these.
struct PaneControlNames {
    const char* dock;
    const char* toolbar;
    const char* number;
    const char* pathCombo;
    const char* separatorAfterCombo;
    const char* upButton;
    const char* refreshButton;
    const char* newFolderButton;
    const char* separatorAfterNewFolder;
    const char* cutButton;
    const char* copyButton;
    const char* pasteButton;
    const char* separatorAfterPaste;
    const char* deleteButton;
    const char* propertiesButton;
    const char* renameButton;
    const char* separatorAfterRename;
    const char* viewsButton;
    const char* separatorAfterViews;
    const char* filterLabel;
    const char* maskCombo;
    const char* helpButton; // null: the pane has no Help button
    const char* splitter;
    const char* tree;
    const char* headerPanel;
    const char* searchButton;
    const char* list;
    const char* statusPanel;
    const char* objectsBox;
    const char* objectsLabel;
    const char* detailsBox;
    const char* detailsLabel;
    const char* viewMenu;
    const char* listMenu;
    const char* listMenuPaste;
};

extern const PaneControlNames kPane1Names;
extern const PaneControlNames kPane2Names;

// One folder pane: toolbar, folder tree, header panel, file list and status panel. The main
// window builds it twice; it holds the controls and their fixed layout and keeps the tree,
// the list and the path combo in step (the list and the combo follow the tree; opening a
// folder in the list, Backspace and the combo act through the tree), while the window owns
// the handlers that give the rest life.
class TFolderPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTreeWidth = 199;
    static constexpr int kStatusHeight = 26;
    static constexpr int kHeaderHeight = 17;
    static constexpr int kObjectsBoxWidth = 205;

    TFolderPane(int number, const PaneControlNames& names, QWidget* parent = nullptr);

    int number() const { return number_; }

    TDock97* dock;
    QToolBar* toolbar;
    QLabel* numberLabel;
    TPTShellCombo* pathCombo;
    TToolbarButton97* upButton;
    TToolbarButton97* refreshButton;
    TToolbarButton97* newFolderButton;
    TToolbarButton97* cutButton;
    TToolbarButton97* copyButton;
    TToolbarButton97* pasteButton;
    TToolbarButton97* deleteButton;
    TToolbarButton97* propertiesButton;
    TToolbarButton97* renameButton;
    TToolbarButton97* viewsButton;
    QMenu* viewMenu;
    std::array<QAction*, 4> viewStyleItems{}; // large icons, small icons, list, details
    QLabel* filterLabel;
    THistoryComboBox* maskCombo;
    TSpeedButton* helpButton = nullptr;
    TPTSplitter* splitter;
    TPTShellTree* tree;
    QLabel* headerPanel;
    TOfficeButton* searchButton;
    TPTShellList* list;
    QMenu* listMenu;
    QFrame* statusPanel;
    QLabel* objectsLabel;
    QLabel* detailsLabel;
    ListTotals* totals; // the list's figures for the status line

private:
    void buildToolbar(const PaneControlNames& names);
    QWidget* buildListSide(const PaneControlNames& names);
    QFrame* buildStatusPanel(const PaneControlNames& names);
    void linkShellControls();

    int number_;
};
