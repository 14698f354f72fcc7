#pragma once

#include "WindowView.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class TOfficeButton;
class TPMultiMedia;
class TPTShellList;
class TPTShellTree;
class TTitlePanel;

// The preview panel: a small floating panel inside the main window that shows the image file
// selected in either pane's list, with the file's name above the picture, switched on and off
// by the main window's "View &Images" check box; and the image windows it opens.
//
// The panel's controls are children of the main window; the image windows are top-level
// windows of their own, freed when closed, and those still open go with the panel.
// GUI thread only.
class PreviewPanel : public QObject {
    Q_OBJECT
public:
    // In the main window's client area, the panel's caption bar and frame included.
    static constexpr QRect kDesignedGeometry{3, 34, 150, 135};
    // The name line: one pixel more than the 17 designed, so that its 18-pixel button fits.
    static constexpr int kNameLineHeight = 18;
    static constexpr int kWindowButtonSize = 18;

    // Builds the hidden panel in mainWindow and answers the check box's changes.
    PreviewPanel(QWidget* mainWindow, QCheckBox* checkViewer);
    ~PreviewPanel() override;

    // Shows the pane's first selected file when it is one of the seven picture types and
    // exists. Nothing changes when nothing is selected, when any selected item is a folder,
    // when the first selected file is no picture by its extension, or when the pane's folder
    // has no file-system path. A picture file that has gone since it was listed still
    // becomes PreviewFile. Walks the selected items (O(selected)); the file's test and its
    // decoding run off this thread, the name line and the picture change when they are done.
    // Choices in quick succession (a held arrow key) decode only the last.
    void ShowPreviewOfSelection(const TPTShellTree& tree, const TPTShellList& list);

    // Empties the view and the name line, then shows or hides the panel by the check box.
    void CheckViewerClick();

    // Opens a new image window with the preview's picture, when one is shown. While the
    // preview is still decoding a newly chosen file, the window opens when it is done.
    void ButtWindowImgClick();

    // Fills a new image window from the preview, sizes it to the picture and the screen, and
    // shows it (not modal).
    void SizeImageWindow(TWindowView& window);

    // The file most recently chosen, shown or not; empty at start.
    const QString& PreviewFile() const { return previewFile_; }
    // The name line's text: the shown file's name, empty when nothing is shown.
    QString NameLine() const;

    TTitlePanel* viewer() const { return Viewer1; }
    TPMultiMedia* preview() const { return Preview; }
    TOfficeButton* windowButton() const { return ButtWindowImg; }
    // The image window opened last, while it is open.
    TWindowView* currentImageWindow() const { return imageWindow_; }

    // The screen size image windows size themselves by (tests give a fixed one).
    void setScreenSize(TWindowView::ScreenSize screenSize);

signals:
    void imageWindowOpened(TWindowView* window);

private:
    void openImageWindow();
    void mediaLoaded(const QString& path, bool found);

    QCheckBox* CheckViewer;
    TTitlePanel* Viewer1 = nullptr;
    QLabel* Panel10 = nullptr;
    TOfficeButton* ButtWindowImg = nullptr;
    TPMultiMedia* Preview = nullptr;

    QString previewFile_;
    bool placed_ = false;
    int pendingOpens_ = 0; // requests waiting for the picture being decoded
    QPointer<TWindowView> imageWindow_;
    QList<QPointer<TWindowView>> openWindows_;
    TWindowView::ScreenSize screenSize_;
};
