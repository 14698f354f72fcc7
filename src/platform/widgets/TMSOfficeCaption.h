#pragma once

#include "CaptionTexts.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>

class FrameGrip;
class QAbstractButton;
class QAction;
class QHBoxLayout;
class QMenu;
class QToolButton;

// The caption bar of a window that draws its own frame. Made with its window, it takes the
// window manager's frame away (Qt::FramelessWindowHint), sits at the top of the window and puts
// a thin sizing frame around it; the window's contents are laid out inside the window's
// contents margins, which it sets.
//
// The bar shows a gradient from black to the desktop's highlight colour (a plain colour on
// displays of few colours), the window's small icon, then the company text in bold italic, the
// application-name text in bold and the caption text plainly; where they do not fit, the
// company text goes first and the rest is cut with an ellipsis. The window's title is kept as
// those texts put together; a title set on the window from elsewhere becomes the caption text.
//
// Dragging the bar moves the window, a double click maximizes or restores it, its buttons
// minimize, maximize or restore and close it; the icon, a right click and Alt+Space open a menu
// of the same commands, and Alt+F4 closes. Every close goes through QWidget::close(), so the
// window's close event runs as with the window manager's own close. GUI thread only.
class TMSOfficeCaption : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBorder = 4;     // the sizing frame around a window in normal state
    static constexpr int kBarHeight = 19; // below the top frame

    explicit TMSOfficeCaption(QWidget* window);

    QString CompanyText() const { return texts_[CaptionPart::Company].text; }
    QString AppNameText() const { return texts_[CaptionPart::AppName].text; }
    QString CaptionText() const { return texts_[CaptionPart::Caption].text; }
    void setCompanyText(const QString& text) { setPartText(CaptionPart::Company, text); }
    void setAppNameText(const QString& text) { setPartText(CaptionPart::AppName, text); }
    void setCaptionText(const QString& text) { setPartText(CaptionPart::Caption, text); }
    void setPartVisible(CaptionPart part, bool visible);
    const CaptionTexts& texts() const { return texts_; }

    // What the bar draws in its present width, run by run, and in which fonts.
    QList<CaptionRun> drawnRuns() const;
    const CaptionFonts& fonts() const { return fonts_; }
    // The window's top: the top frame and the bar, in the window's coordinates.
    QRect captionArea() const;

    // Whether the window may be maximized (button, double click, menu).
    void setMaximizable(bool maximizable);
    // Whether the frame sizes the window; a window in normal state only.
    void setResizable(bool resizable);
    bool resizable() const { return resizable_; }

    // Adds a button left of the minimize, maximize and close buttons, and a command to the
    // window menu before its Close.
    void insertButton(QAbstractButton* button);
    void insertMenuAction(QAction* action);
    QMenu* windowMenu() const { return menu_; }
    // The bar, its buttons and the sizing frame: the widgets of the window that are not its
    // contents.
    bool isChrome(const QWidget* widget) const;

    // The background for a bar of the given width: black to captionColour, or captionColour
    // alone when the display has fewer than 16 bits a pixel.
    static QBrush background(const QColor& captionColour, int colourDepth, int width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setPartText(CaptionPart part, const QString& text);
    void updateTitle();
    void arrangeFrame();
    void updateButtons();
    void toggleMaximized();
    void showWindowMenu(QPoint globalPosition);
    QRect iconRect() const;
    QRect textRect() const;
    QToolButton* makeButton(const char* name);

    QWidget* window_;
    CaptionTexts texts_;
    CaptionFonts fonts_;
    QString composedTitle_;
    bool maximizable_ = true;
    bool resizable_ = true;

    QHBoxLayout* buttonRow_;
    QToolButton* minimizeButton_;
    QToolButton* maximizeButton_;
    QToolButton* closeButton_;
    QMenu* menu_;
    QAction* restoreAction_;
    QAction* minimizeAction_;
    QAction* maximizeAction_;
    QAction* closeAction_;
    QAction* closeSeparator_;
    std::array<FrameGrip*, 4> grips_{};

    bool pressed_ = false;
    bool moving_ = false; // moving the window ourselves: the window system would not
    QPoint pressGlobal_;
    QPoint startWindowPosition_;
};
