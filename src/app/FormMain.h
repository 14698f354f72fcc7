#pragma once

#include "panes/FormRename.h"
#include "speeddirs/SpeedDirHost.h"

#include <QRect>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class PreviewPanel;
class RegistryHistory;
class TFnpFormEnh;
class TFolderPane;
class TMSOfficeCaption;
class TWinRoller;
class THelpViewer;
class TOfficeButton;
class TPTSplitter;
class TSpeedButton;

// The main window: the top bar with the banner, the two folder panes stacked in a splitter,
// and the bottom bar with the speed directory buttons and the preview switch. It owns every
// control and carries the handlers that give them their commands.
class TFormMain : public QWidget, public SpeedDirHost {
    Q_OBJECT
public:
    // The window as designed, frame included, and what the frame takes of it; the client
    // area left is what the fixed layout and the splitters' fractions refer to.
    static constexpr QRect kDesignedOuterRectangle{320, 192, 623, 420};
    static constexpr QSize kFrameExtra{8, 27};
    static constexpr QSize kDesignedClientSize{615, 393};
    static constexpr int kTopBarHeight = 33;
    static constexpr int kBottomBarHeight = 25;
    static constexpr int kPaneSplitterPosition = 161;

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    // The creation steps, run once after the window has been built and before it is shown.
    // A step that fails raises; the steps after it then do not run.
    void FormCreate(const QStringList& arguments);

    // Set while FormCreate runs; the status lines stay quiet meanwhile.
    bool StartupInProgress() const { return startupInProgress_; }
    QString HelpFile() const { return helpFile_; }

    TFolderPane* pane1() const { return pane1_; }
    TFolderPane* pane2() const { return pane2_; }
    TPTSplitter* paneSplitter() const { return PTSplitter1; }
    PreviewPanel* preview() const { return preview_.get(); }

    // The settings kept between runs: each pane's last folder and view style, the speed
    // directory slots. Raise the store's errors ("Invalid data type for '...'"). SaveSettings
    // writes a pane's folder or view style only when a LoadSettings got as far as reading it
    // (or the user chose the style since).
    void LoadSettings() override;
    void SaveSettings() override;

    // SpeedDirHost.
    SpeedDirs& speedDirs() override { return SpeedDirs_; }
    QString paneFolderPath(int pane) const override;
    void setSpeedDirCaption(int slot, const QString& caption) override;

    // Handlers.
    void ButtHelpClick();
    void FormClose();
    void ButtPRGClick();
    void SpeedDir1Click() { goToSpeedDir(1); }
    void SpeedDir2Click() { goToSpeedDir(2); }
    void SpeedDir3Click() { goToSpeedDir(3); }
    void SpeedDir4Click() { goToSpeedDir(4); }
    void SpeedDir5Click() { goToSpeedDir(5); }
    void PTShellTree1Change() { showFolderInHeader(*pane1_); }
    void PTShellTree2Change() { showFolderInHeader(*pane2_); }
    void UpOneLevelBtnClick() { goUp(*pane1_); }
    void UpOneLevelBtn2Click() { goUp(*pane2_); }
    void ButtRefreshClick() { refresh(*pane1_); }
    void ButtRefresh2Click() { refresh(*pane2_); }
    void PTShellList1DblClickOpen(bool& handled) { enterFolderBeforeOpening(*pane1_, handled); }
    void PTShellList2DblClickOpen(bool& handled) { enterFolderBeforeOpening(*pane2_, handled); }

    void ButtRename1Click();
    void ButtRename2Click();

    // The file commands, each for its own pane by the focus rule.
    void ButtNewFolderClick() { createNewFolder(*pane1_); }
    void ButtNewFolder2Click() { createNewFolder(*pane2_); }
    void CutButton1Click() { runVerb(*pane1_, QStringLiteral("cut")); }
    void CutButton2Click() { runVerb(*pane2_, QStringLiteral("cut")); }
    void CopyButtonClick() { runVerb(*pane1_, QStringLiteral("copy")); }
    void CopyButton2Click() { runVerb(*pane2_, QStringLiteral("copy")); }
    void PasteButtonClick() { runVerb(*pane1_, QStringLiteral("paste")); }
    void PasteButton2Click() { runVerb(*pane2_, QStringLiteral("paste")); }
    void DeleteBtnClick() { runVerb(*pane1_, QStringLiteral("delete")); }
    void DeleteBtn2Click() { runVerb(*pane2_, QStringLiteral("delete")); }
    void PropertyButtonClick() { runVerb(*pane1_, QStringLiteral("properties")); }
    void PropertyButton2Click() { runVerb(*pane2_, QStringLiteral("properties")); }
    void ButtSearch1Click() { searchFolder(*pane1_); }
    void ButtSearch2Click() { searchFolder(*pane2_); }

    // The status lines.
    void ShowPaneTotals(TFolderPane& pane);
    void PTShellList1Click() { showSelectionTotals(*pane1_); }
    void PTShellList2Click() { showSelectionTotals(*pane2_); }
    void PTShellList1KeyUp() { showSelectionTotals(*pane1_); }
    void PTShellList2KeyUp() { showSelectionTotals(*pane2_); }
    void PTShellList1Exit() { ShowPaneTotals(*pane1_); }
    void PTShellList2Exit() { ShowPaneTotals(*pane2_); }
    void PTShellList1FillComplete() { ShowPaneTotals(*pane1_); }
    void PTShellList2FillComplete() { ShowPaneTotals(*pane2_); }

    // The view styles: 0 large icons, 1 small icons, 2 list, 3 details.
    void LargeIcons1Click() { chooseViewStyle(*pane1_, 0); }
    void SmallIcons1Click() { chooseViewStyle(*pane1_, 1); }
    void List1Click() { chooseViewStyle(*pane1_, 2); }
    void Details1Click() { chooseViewStyle(*pane1_, 3); }
    void LargeIcons2Click() { chooseViewStyle(*pane2_, 0); }
    void SmallIcons2Click() { chooseViewStyle(*pane2_, 1); }
    void List2Click() { chooseViewStyle(*pane2_, 2); }
    void Details2Click() { chooseViewStyle(*pane2_, 3); }
    void ButtView1Click() { stepViewStyle(*pane1_); }
    void ButtView2Click() { stepViewStyle(*pane2_); }

    // The file filters.
    void EditMaskChange() { applyMask(*pane1_); }
    void EditMask2Change() { applyMask(*pane2_); }
    void EditMaskExit();
    void EditMask2Exit();

signals:
    // Emitted as each creation step begins, with the step's number (1 to 12).
    void creationStepStarted(int step);
    // Emitted once the window has accepted its close; the program ends then.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The pane handlers, the same for both panes, each acting on its own pane only.
    void showFolderInHeader(TFolderPane& pane);
    void goUp(TFolderPane& pane);
    void refresh(TFolderPane& pane);
    void enterFolderBeforeOpening(TFolderPane& pane, bool& handled);
    void goToSpeedDir(int slot);
    void showSelectionTotals(TFolderPane& pane);
    void chooseViewStyle(TFolderPane& pane, int style);
    void stepViewStyle(TFolderPane& pane);
    void applyMask(TFolderPane& pane);
    // Lower-cases the field's text, and makes a text too short to be a mask "*.*" (then
    // showing all files again). Returns whether the text is now a valid mask.
    bool tidyMask(TFolderPane& pane);
    void connectPaneHandlers(TFolderPane& pane);
    void runVerb(TFolderPane& pane, const QString& verb);
    void createNewFolder(TFolderPane& pane);
    void searchFolder(TFolderPane& pane);
    void connectCommandHandlers();
    TFolderPane& pane(int number) const { return number == 1 ? *pane1_ : *pane2_; }

    QWidget* buildTopBar();
    QWidget* buildBottomBar();
    void connectHandlers();

    bool startupInProgress_ = false;
    QString helpFile_;
    // Which of each pane's settings came from the store (or were found missing there) or were
    // since chosen by the user: only those are written back, so that what a start stopped by
    // an error never reached keeps its stored value. Speed Dir slots need no such mark: one
    // holds a path only when it was read or bound in the editor.
    std::array<bool, 2> folderTaken_{};
    std::array<bool, 2> styleTaken_{};

    QLabel* Image1 = nullptr;
    TPTSplitter* PTSplitter1 = nullptr;
    TFolderPane* pane1_ = nullptr;
    TFolderPane* pane2_ = nullptr;
    TSpeedButton* ButtPRG = nullptr;
    std::array<TOfficeButton*, kSpeedDirCount> SpeedDir{};
    QCheckBox* CheckViewer = nullptr;
    std::unique_ptr<PreviewPanel> preview_; // the floating panel over the panes
    THelpViewer* helpViewer_ = nullptr;
    SpeedDirs SpeedDirs_;
    RenameState renameState_;
    std::unique_ptr<RegistryHistory> maskHistory_; // shared by both filter fields
    TFnpFormEnh* FnpFormEnh1 = nullptr;
    TMSOfficeCaption* MSOfficeCaption1 = nullptr; // the drawn caption bar and frame
    TWinRoller* WinRoller1 = nullptr;
};
