#pragma once

#include <QSplitter>

// A two-part splitter with a 3-pixel bar and parts of at least 20 pixels. The divider keeps
// its fraction of the splitter's extent when the splitter is resized: the fraction set by
// setPosition() at the designed extent, or the one left by the user's last drag.
// Live or outline dragging follows the desktop's setting (the style's opaque-resize hint).
class TPTSplitter : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 3;
    static constexpr int kMinimumPart = 20;

    explicit TPTSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Adds the two parts; call once, first part then second part.
    void setParts(QWidget* first, QWidget* second);

    // The size of the first part in pixels when the splitter is designedExtent long.
    void setPosition(int position, int designedExtent);
    int position() const;
    double fraction() const { return fraction_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int extent() const;
    void applyFraction();
    void rememberFraction();

    double fraction_ = 0.5;
    bool applying_ = false;
};
