#pragma once

#include <QFrame>

class QToolBar;

// A fixed dock for one toolbar that fills its width: the toolbar cannot be dragged out,
// floated or closed. Draws a bound line along its top edge.
class TDock97 : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 29;

    explicit TDock97(QWidget* parent = nullptr);

    // A toolbar owned by the dock, showing its hints, with no drag handle.
    QToolBar* toolbar() const { return toolbar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolBar* toolbar_;
};
