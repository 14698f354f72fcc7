#include "PreviewPanel.h"

#include "ImageWindowSizing.h"
#include "PreviewNames.h"
#include "platform/application/ErrorBox.h"
#include "platform/shell/FileListModel.h"
#include "platform/shell/ShellItemData.h"
#include "platform/shell/TPTShellList.h"
#include "platform/shell/TPTShellTree.h"
#include "platform/widgets/FlatButtons.h"
#include "platform/widgets/TPMultiMedia.h"
#include "platform/widgets/TTitlePanel.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

PreviewPanel::PreviewPanel(QWidget* mainWindow, QCheckBox* checkViewer)
    : CheckViewer(checkViewer) {
    Viewer1 = new TTitlePanel(mainWindow);
    Viewer1->setObjectName(QStringLiteral("Viewer1"));
    Viewer1->setCaption(tr("Image Preview"));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel10 = new QLabel;
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->setFixedHeight(kNameLineHeight);
    // File names may hold "<" and "&": show them as they are.
    Panel10->setTextFormat(Qt::PlainText);
    Panel10->setAlignment(Qt::AlignCenter);
    // Room for the button on the left, and as much on the right to keep the name centred.
    Panel10->setContentsMargins(kWindowButtonSize, 0, kWindowButtonSize, 0);
    // A long name is cut, never widens the panel.
    Panel10->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPalette black = Panel10->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    Panel10->setPalette(black);
    layout->addWidget(Panel10);

    ButtWindowImg = new TOfficeButton(Panel10);
    ButtWindowImg->setObjectName(QStringLiteral("ButtWindowImg"));
    ButtWindowImg->setIcon(QIcon::fromTheme(QStringLiteral("dyrafold-put-in-window")));
    ButtWindowImg->setToolTip(tr("Put in Window"));
    ButtWindowImg->setAccessibleName(tr("Put in Window"));
    ButtWindowImg->setGeometry(0, 0, kWindowButtonSize, kWindowButtonSize);

    Preview = new TPMultiMedia;
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(Preview, 1);

    Viewer1->setWidget(content);
    Viewer1->hide();
    Viewer1->raise(); // floats over the panes

    connect(CheckViewer, &QCheckBox::toggled, this, Guarded([this] { CheckViewerClick(); }));
    connect(ButtWindowImg, &QToolButton::clicked, this, Guarded([this] { ButtWindowImgClick(); }));
    connect(Preview, &TPMultiMedia::OnDblClick, this, Guarded([this] { ButtWindowImgClick(); }));
    connect(Preview, &TPMultiMedia::mediaLoaded, this,
            [this](const QString& path, bool found) { mediaLoaded(path, found); });
}

PreviewPanel::~PreviewPanel() {
    for (const QPointer<TWindowView>& window : std::as_const(openWindows_))
        delete window.data();
}

void PreviewPanel::ShowPreviewOfSelection(const TPTShellTree& tree, const TPTShellList& list) {
    // The first selected item in list order is the one shown, but a selected folder anywhere
    // means no change at all. Only the rows' folder marks are read for that (select all in a
    // big folder passes a million rows); the path is made for the first one alone.
    const FileListModel& model = *list.model();
    for (const QItemSelectionRange& range : list.selectionModel()->selection()) {
        if (range.left() > 0 || range.parent().isValid())
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (model.isFolder(row))
                return;
    }
    const std::optional<ShellItemData> first = list.FocusedItemData();
    if (!first)
        return;
    const QString folder = tree.FolderPath();
    if (folder.isEmpty())
        return; // a folder without a file-system path: nothing to join the name to
    const QString path = JoinFolderAndName(folder, ItemName(*first));
    if (!IsPreviewExtension(path))
        return;
    previewFile_ = path;
    // The file's test runs with its decoding, off this thread: the name line follows when the
    // file is found.
    Preview->setMediaName(path, TPMultiMedia::WhenMissing::Keep);
}

void PreviewPanel::mediaLoaded(const QString& path, bool found) {
    if (found) {
        const QString name = ShownFileName(path);
        Panel10->setText(name);
        Panel10->setToolTip(name);
    }
    const int requests = std::exchange(pendingOpens_, 0);
    for (int i = 0; i < requests && !Panel10->text().isEmpty(); ++i)
        openImageWindow();
}

void PreviewPanel::CheckViewerClick() {
    Preview->setMediaName(QString());
    Panel10->clear();
    Panel10->setToolTip(QString());
    pendingOpens_ = 0;
    if (!CheckViewer->isChecked()) {
        Viewer1->hide();
        return;
    }
    if (!placed_) {
        // Placed when first shown: by then the main window's caption bar has taken its margins.
        Viewer1->setGeometry(
            kDesignedGeometry.translated(Viewer1->parentWidget()->contentsRect().topLeft()));
        placed_ = true;
    }
    Viewer1->show();
    Viewer1->raise();
}

QString PreviewPanel::NameLine() const {
    return Panel10->text();
}

void PreviewPanel::ButtWindowImgClick() {
    // While a newly chosen file is loading, the window waits for its answer.
    if (Preview->isLoadingMedia()) {
        ++pendingOpens_;
        return;
    }
    if (!Panel10->text().isEmpty())
        openImageWindow();
}

void PreviewPanel::openImageWindow() {
    // A file that could not be decoded leaves the view without a picture, though its name
    // is shown: a window would have no proportions to keep, so none opens.
    if (Preview->Picture().isEmpty())
        return;
    openWindows_.removeAll(nullptr);
    auto* window = new TWindowView(screenSize_);
    imageWindow_ = window;
    openWindows_.append(window);
    SizeImageWindow(*window);
    emit imageWindowOpened(window);
}

void PreviewPanel::SizeImageWindow(TWindowView& window) {
    window.MultiMedia1->setPicture(Preview->Picture());
    const TPicture& picture = window.MultiMedia1->Picture();
    // One arg() for all three: a "%2" in the file's name must stay as it is.
    window.MultiMedia1->setToolTip(QStringLiteral("%1 (%2x%3)")
                                       .arg(ShownFileName(previewFile_),
                                            QString::number(picture.Width()),
                                            QString::number(picture.Height())));
    if (const auto width = ImageWindowClientWidth(picture.size(), window.screenSize()))
        window.setClientWidth(*width);
    window.show();
}

void PreviewPanel::setScreenSize(TWindowView::ScreenSize screenSize) {
    screenSize_ = std::move(screenSize);
}
