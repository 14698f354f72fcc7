#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>
#include <functional>

class TMSOfficeCaption;
class TPMultiMedia;

// The image window: one picture in its own top-level window, resizable by its frame, its
// client height following its width so that the picture keeps its proportions. Each opened
// picture gets its own window; it frees itself when closed. The window draws its own caption
// bar and frame; its client area is what they leave (contentsRect()). GUI thread only.
class TWindowView : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint kDesignedPosition{19, 27};
    static constexpr QSize kCreationClientSize{291, 264};

    // Tells the screen size the sizing rules use, read anew at every use. By default the
    // available geometry of the screen that holds the window.
    using ScreenSize = std::function<QSize(const QWidget& window)>;

    explicit TWindowView(ScreenSize screenSize = {});
    ~TWindowView() override;

    // Handlers.
    void FormCreate();
    // Holds the client height to the picture's proportions for the current client width.
    void FormResize();
    void FormClose();

    // Sets the client width and the height the resize rule gives for it.
    void setClientWidth(int width);
    QSize clientSize() const { return contentsRect().size(); }
    // What the caption bar and the frame add to the client size.
    QSize frameExtra() const;
    QSize screenSize() const;

    TPMultiMedia* MultiMedia1 = nullptr;
    // The caption bar, with its company, application-name and caption texts; the window's
    // title is made of them.
    TMSOfficeCaption* MSOfficeCaption1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ScreenSize screenSize_;
};
