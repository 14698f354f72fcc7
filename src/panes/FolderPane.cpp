/*
 * Builds the widgets of one folder pane and wires its tree, list and path combo together. The
 * constructor makes the dock first, because buildToolbar() parents its controls to the dock's
 * toolbar, then the splitter with the tree and the list side, then the status panel.
 * linkShellControls() must come after these, since it connects pointers they have filled in.
 * Object names come from one of two tables, except for a few made from the pane number.
 */
#include "FolderPane.h"

#include "ListTotals.h"
#include "platform/shell/TPTShellCombo.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/shell/dragdrop/DragAndDrop.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/TDock97.h"
#include "platform/widgets/THistoryComboBox.h"
#include "platform/widgets/TPTSplitter.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

// Entries match the fields of PaneControlNames by position alone, so both tables must change
// together with the struct. An entry left out in the middle still compiles, but shifts each later
// name to the wrong control.
const PaneControlNames kPane1Names = {
    "DockBar1",      "MainToolbar",   "Label3",         "PTShellCombo1", "ToolbarSep972",
    "UpOneLevelBtn", "ButtRefresh",   "ButtNewFolder",  "MainSep1",      "CutButton1",
    "CopyButton",    "PasteButton",   "MainSep3",       "DeleteBtn",     "PropertyButton",
    "ButtRename1",   "ToolbarSep971", "ButtView1",      "ToolbarSep973", "Label2",
    "EditMask",      "ButtHelp",      "PTSplitter2",    "PTShellTree1",  "Panel1",
    "ButtSearch1",   "PTShellList1",  "StatusPn",       "Panel8",        "HintObject1",
    "Panel9",        "HintDetails1",  "PopupMenuView1", "PopupMenu1",    "Paste1",
};

// The null entry stands at helpButton, the 22nd field, and must stay as a placeholder: without it
// "PTSplitter3" would become the Help button's name and buildToolbar() would create the button.
const PaneControlNames kPane2Names = {
    "Dock971",        "Toolbar971",     "Label4",           "PTShellCombo2",
    "ToolbarSep976",  "UpOneLevelBtn2", "ButtRefresh2",     "ToolbarButton973",
    "ToolbarSep974",  "CutButton2",     "CopyButton2",      "PasteButton2",
    "ToolbarSep975",  "DeleteBtn2",     "ToolbarButton979", "ToolbarButton9710",
    "ToolbarSep977",  "ButtView2",      "ToolbarSep978",    "Label1",
    "EditMask2",      nullptr,          "PTSplitter3",      "PTShellTree2",
    "Panel2",         "ButtSearch2",    "PTShellList2",     "Panel4",
    "Panel5",         "HintObject2",    "Panel6",           "HintDetails2",
    "PopupMenuView2", "PopupMenu2",     "MenuItem1",
};

namespace {

constexpr int kPathComboWidth = 177;
constexpr int kPathComboRows = 16;
constexpr int kMaskComboWidth = 70;
// Counted in characters, unlike the pixel widths around it: "*.*" uses 3 and "*.jpg" all 5, while
// a sixth character, as in "*.jpeg", is not accepted.
constexpr int kMaskMaxLength = 5;
constexpr int kViewsButtonWidth = 34;
constexpr int kNumberLabelWidth = 8;

QColor statusTextColor() {
    return QColor(0, 0, 128); // navy
}

// The layout makes label a child of the new box, but the box itself has no parent until the caller
// adds it to a layout. The palette is copied, changed and set back because palette() gives only a
// read-only reference.
QFrame* loweredBox(const char* name, QLabel* label) {
    auto* box = new QFrame;
    box->setObjectName(QLatin1String(name));
    box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    box->setLineWidth(1);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->addWidget(label);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, statusTextColor());
    label->setPalette(palette);
    return box;
}

// Plain text format keeps a file name that holds HTML tags from being rendered as markup. The
// Ignored policy makes the layout disregard the width of the text, so a text longer than its box
// is cut off.
QLabel* statusLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    // Long paths must not widen the window.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

TFolderPane::TFolderPane(int number, const PaneControlNames& names, QWidget* parent)
    : QWidget(parent)
    , number_(number) {
    setObjectName(QStringLiteral("Pane%1").arg(number));
    dock = new TDock97(this);
    dock->setObjectName(QLatin1String(names.dock));
    toolbar = dock->toolbar();
    toolbar->setObjectName(QLatin1String(names.toolbar));
    buildToolbar(names);

    splitter = new TPTSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QLatin1String(names.splitter));
    tree = new TPTShellTree;
    tree->setObjectName(QLatin1String(names.tree));
    tree->setFrameShape(QFrame::NoFrame);
    tree->setAccessibleName(tr("Folders of pane %1").arg(number));
    splitter->setParts(tree, buildListSide(names));

    statusPanel = buildStatusPanel(names);
    linkShellControls();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(dock);
    layout->addWidget(splitter, 1);
    layout->addWidget(statusPanel);
}

// Controls appear in the order in which they are added here, so moving a statement moves its
// control. The three lambdas do the repeated work of naming, adding a separator and adding a
// button.
void TFolderPane::buildToolbar(const PaneControlNames& names) {
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    // addSeparator() returns an action, so the name has to go on the widget that the toolbar made
    // for it.
    auto separator = [this](const char* name) {
        toolbar->widgetForAction(toolbar->addSeparator())->setObjectName(QLatin1String(name));
    };
    auto button = [&](const char* name, const QString& hint, const char* iconName) {
        auto* b = new TToolbarButton97(hint, QIcon::fromTheme(QLatin1String(iconName)), toolbar);
        named(b, name);
        toolbar->addWidget(b);
        return b;
    };

    numberLabel = new QLabel(QString::number(number_), toolbar);
    named(numberLabel, names.number);
    QFont bold = numberLabel->font();
    bold.setBold(true);
    numberLabel->setFont(bold);
    numberLabel->setFixedWidth(kNumberLabelWidth);
    numberLabel->setAccessibleName(tr("Pane %1").arg(number_));
    toolbar->addWidget(numberLabel);

    pathCombo = new TPTShellCombo(toolbar);
    named(pathCombo, names.pathCombo);
    pathCombo->setFixedWidth(kPathComboWidth);
    pathCombo->setMaxVisibleItems(kPathComboRows);
    pathCombo->setFocusPolicy(Qt::StrongFocus);
    pathCombo->setAccessibleName(tr("Folder of pane %1").arg(number_));
    toolbar->addWidget(pathCombo);
    separator(names.separatorAfterCombo);

    upButton = button(names.upButton, tr("Up Dir"), "go-up");
    refreshButton = button(names.refreshButton, tr("Refresh File List"), "view-refresh");
    newFolderButton = button(names.newFolderButton, tr("Create New Folder"), "folder-new");
    separator(names.separatorAfterNewFolder);
    cutButton = button(names.cutButton, tr("Cut"), "edit-cut");
    copyButton = button(names.copyButton, tr("Copy"), "edit-copy");
    pasteButton = button(names.pasteButton, tr("Paste"), "edit-paste");
    separator(names.separatorAfterPaste);
    deleteButton = button(names.deleteButton, tr("Delete"), "edit-delete");
    propertiesButton = button(names.propertiesButton, tr("Properties"), "document-properties");
    renameButton = button(names.renameButton, tr("Rename"), "edit-rename");
    separator(names.separatorAfterRename);

    viewsButton = button(names.viewsButton, tr("Views"), "view-list-icons");
    viewsButton->setFixedWidth(kViewsButtonWidth);
    viewsButton->setPopupMode(QToolButton::MenuButtonPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent to have both
    // deleted together.
    viewMenu = new QMenu(viewsButton);
    viewMenu->setObjectName(QLatin1String(names.viewMenu));
    // Plain check marks, none set until a style is chosen or restored.
    const char* const itemNames[] = {"LargeIcons", "SmallIcons", "List", "Details"};
    const QString captions[] = {tr("Lar&ge Icons"), tr("S&mall Icons"), tr("&List"),
                                tr("&Details")};
    // One index links the names, the captions and viewStyleItems, so all three must keep the same
    // order: in pane 2, style 3 is the item named "Details2". No action group joins the items, so
    // checking one does not clear another.
    for (int style = 0; style < 4; ++style) {
        QAction* item = viewMenu->addAction(captions[style]);
        item->setObjectName(QLatin1String(itemNames[style]) + QString::number(number_));
        item->setCheckable(true);
        viewStyleItems[style] = item;
    }
    viewsButton->setMenu(viewMenu);
    separator(names.separatorAfterViews);

    filterLabel = new QLabel(tr("File Filter: "), toolbar);
    named(filterLabel, names.filterLabel);
    toolbar->addWidget(filterLabel);

    maskCombo = new THistoryComboBox(toolbar);
    named(maskCombo, names.maskCombo);
    maskCombo->setFixedWidth(kMaskComboWidth);
    maskCombo->lineEdit()->setMaxLength(kMaskMaxLength);
    maskCombo->setEditText(QStringLiteral("*.*"));
    maskCombo->setAccessibleName(tr("File Filter of pane %1").arg(number_));
    filterLabel->setBuddy(maskCombo);
    toolbar->addWidget(maskCombo);

    // With a null name helpButton keeps its initial null, so code that handles both panes must
    // test the pointer before use.
    if (names.helpButton) {
        helpButton = new TSpeedButton(tr("Help"), QIcon::fromTheme(QStringLiteral("help-contents")),
                                      toolbar);
        named(helpButton, names.helpButton);
        helpButton->setFixedSize(24, 24);
        helpButton->setAutoRaise(true);
        toolbar->addWidget(helpButton);
    }
}

// The returned widget has no parent; the constructor hands it to the splitter. This call also sets
// headerPanel, searchButton, list, totals and listMenu, so none of them may be used before it.
QWidget* TFolderPane::buildListSide(const PaneControlNames& names) {
    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("ListSide%1").arg(number_));

    headerPanel = new QLabel(side);
    headerPanel->setObjectName(QLatin1String(names.headerPanel));
    headerPanel->setFixedHeight(kHeaderHeight);
    headerPanel->setAlignment(Qt::AlignCenter);
    headerPanel->setTextFormat(Qt::PlainText);
    headerPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    headerPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    headerPanel->setAccessibleName(tr("Folder path of pane %1").arg(number_));

    // The button is a child of the header label with a set geometry instead of a place in a
    // layout, so it lies over the label's left end and stays there when the pane is resized.
    searchButton = new TOfficeButton(headerPanel);
    searchButton->setObjectName(QLatin1String(names.searchButton));
    searchButton->setIcon(QIcon::fromTheme(QStringLiteral("system-search")));
    searchButton->setToolTip(tr("File Search"));
    searchButton->setAccessibleName(tr("File Search"));
    searchButton->setIconSize(QSize(14, 14));
    searchButton->setGeometry(0, 0, 18, 18);

    list = new TPTShellList;
    list->setObjectName(QLatin1String(names.list));
    // The name must be set before the loop reads it back, and the loop reaches just the views that
    // exist by now: one created later would not get the name.
    list->setAccessibleName(tr("Files of pane %1").arg(number_));
    // Screen readers reach the list through whichever of its views shows the style.
    for (QAbstractItemView* view : list->findChildren<QAbstractItemView*>())
        view->setAccessibleName(list->accessibleName());

    // ListTotals keeps these two pointers and listens to both objects, so giving the list another
    // selection model later would leave the totals following the old one.
    totals = new ListTotals(list->model(), list->selectionModel(), list);

    listMenu = new QMenu(list);
    listMenu->setObjectName(QLatin1String(names.listMenu));
    listMenu->addAction(tr("Paste"))->setObjectName(QLatin1String(names.listMenuPaste));

    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerPanel);
    layout->addWidget(list, 1);
    return side;
}

// Of the 26 pixels of height the margins take 3 at the top and 3 at the bottom, which leaves 20
// for the boxes. The objects box keeps its 205 pixels and the details box gets the rest: in a pane
// 800 wide, 800 - 6 - 205 = 589.
QFrame* TFolderPane::buildStatusPanel(const PaneControlNames& names) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QLatin1String(names.statusPanel));
    panel->setFixedHeight(kStatusHeight);

    objectsLabel = statusLabel(names.objectsLabel);
    detailsLabel = statusLabel(names.detailsLabel);
    objectsLabel->setAccessibleName(tr("Objects of pane %1").arg(number_));
    detailsLabel->setAccessibleName(tr("Details of pane %1").arg(number_));
    QFrame* objectsBox = loweredBox(names.objectsBox, objectsLabel);
    objectsBox->setFixedWidth(kObjectsBoxWidth);
    QFrame* detailsBox = loweredBox(names.detailsBox, detailsLabel);

    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    layout->addWidget(objectsBox);
    layout->addWidget(detailsBox, 1);
    return panel;
}

// Makes the tree the hub: requests from the list and the combo go to the tree, and its
// folderToShow signal updates both. A direct link between the two could let them show a folder the
// tree has not opened.
void TFolderPane::linkShellControls() {
    connect(tree, &TPTShellTree::folderToShow, list, &TPTShellList::setFolder);
    connect(tree, &TPTShellTree::folderToShow, pathCombo, &TPTShellCombo::showFolder);
    connect(list, &TPTShellList::openFolderRequested, tree, &TPTShellTree::OpenLocation);
    connect(list, &TPTShellList::goUpRequested, tree, [this] { tree->GoUp(1); });
    connect(pathCombo, &TPTShellCombo::folderChosen, tree, &TPTShellTree::OpenLocation);
    EnableDragAndDrop(tree);
    EnableDragAndDrop(list);
}
