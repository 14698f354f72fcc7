/*
 * Builds the main window, two folder panes one above the other between a top and a bottom bar, and
 * joins their buttons and trees to the handlers. The constructor makes the widgets and restores
 * the window's placement; FormCreate has to follow, as it shows the hidden controls and loads the
 * mask histories and settings. Closing the window saves the settings, while the destructor saves
 * the placement. Both panes share one mask history and one rename state, and the pane helpers take
 * the pane they act on as a parameter.
 */
#include "FormMain.h"

#include "DesktopShortcut.h"
#include "SettingsNames.h"
#include "panes/FolderPane.h"
#include "platform/application/ErrorBox.h"
#include "platform/application/TerminationClose.h"
#include "platform/errors/Failure.h"
#include "platform/help/HelpFileLocation.h"
#include "platform/help/THelpViewer.h"
#include "platform/placement/TFnpFormEnh.h"
#include "platform/process/DetachedWork.h"
#include "platform/shell/PathTests.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/RegistryHistory.h"
#include "platform/widgets/THistoryComboBox.h"
#include "platform/widgets/TMSOfficeCaption.h"
#include "platform/widgets/TPTSplitter.h"
#include "platform/widgets/TWinRoller.h"
#include "preview/PreviewPanel.h"
#include "speeddirs/FormPrgSpeed.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const QString kMainWindowTitle = QStringLiteral("Dyrafold Orbelline 99 v1.3");
const QString kHelpFileName = QStringLiteral("DYRAF.HLP");
constexpr int kHelpContext = 1000;

// Offered in both filter histories at every start, oldest first.
const QStringList kStandardMasks = {
    QStringLiteral("*.bmp"), QStringLiteral("*.tif"), QStringLiteral("*.jpg"),
    QStringLiteral("*.doc"), QStringLiteral("*.txt"), QStringLiteral("*.rtf"),
    QStringLiteral("*.htm"),
};
const QString kAllFiles = QStringLiteral("*.*");

} // namespace

// The order matters: the bars are built before the preview and the connections that use their
// widgets, and the placement is restored last, over the designed positions set here.
TFormMain::TFormMain(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("dyrafold")));

    pane1_ = new TFolderPane(1, kPane1Names);
    pane2_ = new TFolderPane(2, kPane2Names);
    PTSplitter1 = new TPTSplitter(Qt::Vertical);
    PTSplitter1->setObjectName(QStringLiteral("PTSplitter1"));
    PTSplitter1->setParts(pane1_, pane2_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar());
    layout->addWidget(PTSplitter1, 1);
    layout->addWidget(buildBottomBar());
    // CheckViewer is null until buildBottomBar has run, so the preview cannot be made any earlier.
    preview_ = std::make_unique<PreviewPanel>(this, CheckViewer);

    // The window has not been laid out yet, so the splitters get their positions relative to the
    // designed size, not to the widgets' current one.
    const int paneAreaHeight = kDesignedClientSize.height() - kTopBarHeight - kBottomBarHeight;
    PTSplitter1->setPosition(kPaneSplitterPosition, paneAreaHeight);
    for (TFolderPane* pane : {pane1_, pane2_})
        pane->splitter->setPosition(TFolderPane::kTreeWidth, kDesignedClientSize.width());

    // One storage serves both filter boxes, so a mask saved from one pane is there for the other
    // to load. The window owns it; the boxes get a plain pointer.
    maskHistory_ = std::make_unique<RegistryHistory>(SettingsNames::kMaskHistoryKey,
                                                     pane1_->maskCombo->maxHistoryLength());
    pane1_->maskCombo->setStorage(maskHistory_.get());
    pane2_->maskCombo->setStorage(maskHistory_.get());
    connectHandlers();
    new TerminationClose(this);

    MSOfficeCaption1 = new TMSOfficeCaption(this);
    MSOfficeCaption1->setCompanyText(QStringLiteral("KORVANE "));
    WinRoller1 = new TWinRoller(MSOfficeCaption1);
    // Ties the header's constant to the caption's real measures: a border on both sides in the
    // width, and in the height two borders plus the caption bar. A change to either alone stops
    // the build.
    static_assert(kFrameExtra ==
                  QSize(2 * TMSOfficeCaption::kBorder,
                        2 * TMSOfficeCaption::kBorder + TMSOfficeCaption::kBarHeight));

    // The design is loaded: the stored placement comes next, before the creation steps. The
    // frame is the window's own, so its outer size is the widget's size.
    FnpFormEnh1 =
        new TFnpFormEnh(this, SettingsNames::kProgramKey, {kDesignedOuterRectangle, QSize(0, 0)});
    RunGuarded([this] { FnpFormEnh1->RestorePlacement(); });
}

// The body runs before QWidget's destructor deletes the child objects, so the placement is read
// from a window that is still whole. An exception leaving a destructor would end the program,
// hence RunGuarded.
TFormMain::~TFormMain() {
    RunGuarded([this] { FnpFormEnh1->SavePlacement(); });
}

QWidget* TFormMain::buildTopBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("Panel3"));
    bar->setFixedHeight(kTopBarHeight);
    // Without this a plain child widget shows its parent's background, and the white set below
    // would not appear.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar->setPalette(palette);

    Image1 = new QLabel(bar);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 1, 230, 35);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QIcon(QStringLiteral(":/images/banner.svg")).pixmap(QSize(218, 31)));
    Image1->setAccessibleName(QStringLiteral("Dyrafold Orbelline"));
    return bar;
}

// Places the controls by fixed coordinates, without a layout, and fills the members that
// connectHandlers and the preview use later.
QWidget* TFormMain::buildBottomBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("Panel7"));
    bar->setFixedHeight(kBottomBarHeight);

    ButtPRG = new TSpeedButton(tr("Program Speed Buttons"),
                               QIcon::fromTheme(QStringLiteral("dyrafold-speed-buttons")), bar);
    ButtPRG->setObjectName(QStringLiteral("ButtPRG"));
    ButtPRG->setGeometry(0, 0, 24, 24);

    const QIcon speedDirIcon = QIcon::fromTheme(QStringLiteral("dyrafold-speed-dir"));
    // The array counts from 0, but names and captions count from 1. Each button is 100 wide,
    // starting after the 24 of ButtPRG: i = 0 lies at 24 and i = 4 at 424, ending at 524, just
    // short of the check box at 528.
    for (int i = 0; i < kSpeedDirCount; ++i) {
        auto* button = new TOfficeButton(bar);
        button->setObjectName(QStringLiteral("SpeedDir%1").arg(i + 1));
        button->setIcon(speedDirIcon);
        button->setCaption(tr("Speed Dir %1").arg(i + 1));
        button->setGeometry(24 + 100 * i, 0, 100, 25);
        button->hide(); // shown by the creation steps
        SpeedDir[i] = button;
    }

    CheckViewer = new QCheckBox(tr("View &Images"), bar);
    CheckViewer->setObjectName(QStringLiteral("CheckViewer"));
    // The desktop's font may be wider than the designed one: never cut the caption.
    CheckViewer->setGeometry(528, 4, std::max(97, CheckViewer->sizeHint().width()), 17);
    // Hidden like the Speed Dir buttons until step 2 of FormCreate.
    CheckViewer->hide();
    return bar;
}

// Needs both panes and the bottom bar to exist. The window is the context of the connections made
// here, so they end with it.
void TFormMain::connectHandlers() {
    connect(pane1_->helpButton, &QToolButton::clicked, this, Guarded([this] { ButtHelpClick(); }));

    connect(ButtPRG, &QToolButton::clicked, this, Guarded([this] { ButtPRGClick(); }));
    // In the order of the buttons: index 0 leads to SpeedDir1Click. The table needs an entry for
    // each i below kSpeedDirCount, and the lambda copies its entry because the loop variable is
    // gone when the click comes.
    const std::array speedDirClicks{&TFormMain::SpeedDir1Click, &TFormMain::SpeedDir2Click,
                                    &TFormMain::SpeedDir3Click, &TFormMain::SpeedDir4Click,
                                    &TFormMain::SpeedDir5Click};
    for (int i = 0; i < kSpeedDirCount; ++i)
        connect(SpeedDir[i], &QToolButton::clicked, this,
                Guarded([this, click = speedDirClicks[i]] { (this->*click)(); }));

    connect(pane1_->tree, &TPTShellTree::OnChange, this, Guarded([this] { PTShellTree1Change(); }));
    connect(pane2_->tree, &TPTShellTree::OnChange, this, Guarded([this] { PTShellTree2Change(); }));
    connect(pane1_->upButton, &QToolButton::clicked, this,
            Guarded([this] { UpOneLevelBtnClick(); }));
    connect(pane2_->upButton, &QToolButton::clicked, this,
            Guarded([this] { UpOneLevelBtn2Click(); }));
    connect(pane1_->refreshButton, &QToolButton::clicked, this,
            Guarded([this] { ButtRefreshClick(); }));
    connect(pane2_->refreshButton, &QToolButton::clicked, this,
            Guarded([this] { ButtRefresh2Click(); }));
    connect(pane1_->renameButton, &QToolButton::clicked, this,
            Guarded([this] { ButtRename1Click(); }));
    connect(pane2_->renameButton, &QToolButton::clicked, this,
            Guarded([this] { ButtRename2Click(); }));
    connectPaneHandlers(*pane1_);
    connectPaneHandlers(*pane2_);
    connectCommandHandlers();
    // The list calls this before it opens a file; an exception keeps the file closed.
    pane1_->list->onDblClickOpen = [this](bool& handled) {
        // Passed on without Guarded, so that an exception can reach the list.
        PTShellList1DblClickOpen(handled);
    };
    pane2_->list->onDblClickOpen = [this](bool& handled) {
        PTShellList2DblClickOpen(handled);
    };
}

void TFormMain::showFolderInHeader(TFolderPane& pane) {
    pane.headerPanel->setText(pane.tree->FolderPath());
}

void TFormMain::goUp(TFolderPane& pane) {
    pane.tree->GoUp(1);
}

void TFormMain::refresh(TFolderPane& pane) {
    pane.tree->RefreshTree();
    pane.list->RefreshList();
}

// Makes the folder selected in the pane's tree the current folder of the whole process. The work
// answers 0 for done, -1 for a folder that does not exist, or the positive errno of chdir; only
// the last stops the opening, by throwing.
void TFormMain::enterFolderBeforeOpening(TFolderPane& pane, bool& handled) {
    Q_UNUSED(handled); // the file is opened by the list afterwards
    // The raw bytes, not FolderPath's text: a name that is not UTF-8 must still be entered.
    const QByteArray folder = pane.tree->selectedLocation().path();
    // Both calls wait on a file system that does not answer: the file then opens from the
    // folder that is current now, and the folder is entered once it answers.
    const std::optional<int> error = CallBriefly<int>(
        [folder] {
            // No errno is negative, so -1 cannot be mistaken for one.
            if (!IsExistingFolder(folder))
                return -1;
            // errno belongs to the thread that made the call, so it is returned as a value instead
            // of being read after the wait.
            return ::chdir(folder.constData()) == 0 ? 0 : errno;
        },
        kBriefWaitMs, {});
    // No answer within kBriefWaitMs leaves the optional empty, which value_or turns into 0. So a
    // refused permission (EACCES) throws, while -1, 0 and a timeout let the file open.
    if (error.value_or(0) > 0)
        throw Failure(
            tr("Cannot make \"%1\" the current folder: %2")
                .arg(pane.tree->FolderPath(), QString::fromLocal8Bit(std::strerror(*error))));
}

// Runs twelve steps in a fixed order and emits creationStepStarted with the number before each.
// Step 6 must save the mask history before step 7 loads it from the same storage, and the totals
// come last because step 5 clears their labels.
void TFormMain::FormCreate(const QStringList& arguments) {
    emit creationStepStarted(1);
    pane1_->headerPanel->clear();
    pane2_->headerPanel->clear();

    emit creationStepStarted(2);
    for (TOfficeButton* button : SpeedDir)
        button->show();
    CheckViewer->show();

    emit creationStepStarted(3);
    // Stays true until step 11, so it covers the loading of the settings and the making of the
    // shortcut.
    startupInProgress_ = true;

    emit creationStepStarted(4);
    // Looked up once at the start; ButtHelpClick uses the stored result on every click.
    helpFile_ = LocateHelpFile(QCoreApplication::applicationDirPath(), kHelpFileName);

    emit creationStepStarted(5);
    for (TFolderPane* pane : {pane1_, pane2_}) {
        pane->objectsLabel->clear();
        pane->detailsLabel->clear();
    }

    emit creationStepStarted(6);
    THistoryComboBox* mask1 = pane1_->maskCombo;
    // Loaded before the standard masks are added, so that they join the user's own entries and
    // both are there when the history is saved.
    mask1->LoadHistory();
    for (const QString& mask : kStandardMasks)
        mask1->AddToHistory(mask);
    // Set after loading and adding, so the box starts with "*.*" whatever the history holds.
    mask1->setEditText(kAllFiles);
    // Only a failed write is caught here; another kind of exception leaves FormCreate and skips
    // the remaining steps.
    try {
        mask1->SaveHistory();
    } catch (const StoreWriteFailure&) {
        // Said once; a store that cannot be written still gives what it holds to the steps on.
        ShowCurrentException();
    }

    emit creationStepStarted(7);
    THistoryComboBox* mask2 = pane2_->maskCombo;
    // No save follows in this step: the storage is shared, and step 6 has already saved the same
    // standard masks to it.
    mask2->LoadHistory();
    for (const QString& mask : kStandardMasks)
        mask2->AddToHistory(mask);
    mask2->setEditText(kAllFiles);

    emit creationStepStarted(8);
    LoadSettings();

    emit creationStepStarted(9);
    setWindowTitle(kMainWindowTitle);

    emit creationStepStarted(10);
    if (ShortcutSwitchGiven(arguments))
        CreateDesktopShortcut();

    emit creationStepStarted(11);
    startupInProgress_ = false;

    emit creationStepStarted(12);
    ShowPaneTotals(*pane1_);
    ShowPaneTotals(*pane2_);
}

void TFormMain::ButtHelpClick() {
    // Made on the first click and kept for the next ones.
    if (!helpViewer_)
        helpViewer_ = new THelpViewer(this);
    helpViewer_->showTopic(helpFile_, kHelpContext);
    helpViewer_->show();
    // show() does nothing for a window that is already visible, so one hidden behind others has to
    // be raised and activated as well.
    helpViewer_->raise();
    helpViewer_->activateWindow();
}

void TFormMain::FormClose() {
    SaveSettings();
}

void TFormMain::ButtRename1Click() {
    // Both rename buttons pass the same renameState_, so the two panes share one record of a
    // rename.
    StartRename(*pane1_->tree, *pane1_->list, renameState_, this);
}

void TFormMain::ButtRename2Click() {
    StartRename(*pane2_->tree, *pane2_->list, renameState_, this);
}

void TFormMain::ButtPRGClick() {
    TFormPrgSpeed editor(*this, this);
    // exec() returns only when the dialog is closed, so the editor can live on the stack and is
    // gone before its parent.
    editor.exec();
}

void TFormMain::goToSpeedDir(int slot) {
    // Slots count from 1, so slot 1 is SpeedDirs_[0]; callers must pass 1 to kSpeedDirCount. One
    // slot holds a path for each pane, and both panes move together.
    const SpeedDirSlot& dirs = SpeedDirs_[slot - 1];
    pane1_->tree->OpenPathIfFolder(dirs.Path1);
    pane2_->tree->OpenPathIfFolder(dirs.Path2);
}

// Panes are numbered 1 and 2, as in the constructor. The result is text; enterFolderBeforeOpening
// takes the raw bytes instead, for names that are not UTF-8.
QString TFormMain::paneFolderPath(int number) const {
    return pane(number).tree->FolderPath();
}

void TFormMain::setSpeedDirCaption(int slot, const QString& caption) {
    // The same numbering from 1 as in goToSpeedDir: slot 5 changes SpeedDir[4].
    SpeedDir[slot - 1]->setCaption(caption);
}

// The settings are saved first, inside RunGuarded, so a failed save does not keep the window open.
// The event is then accepted without asking, and closed() tells listeners when the saving is over.
void TFormMain::closeEvent(QCloseEvent* event) {
    RunGuarded([this] { FormClose(); });
    event->accept();
    emit closed();
}
