#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QToolButton;
class QWidget;
class TMSOfficeCaption;

// The roll-up button of a drawn caption bar, placed left of its minimize, maximize and close
// buttons (and as a command in its window menu). A click rolls the window up to its caption:
// the window keeps its place and size, but only the top frame and the bar are drawn and take
// the mouse (a window mask), and its contents take neither mouse nor keys. The next click rolls
// it down again, as it was. The button's picture shows what a click will do. The state lives
// only in this object: nothing of it is stored. GUI thread only.
class TWinRoller : public QObject {
    Q_OBJECT
public:
    explicit TWinRoller(TMSOfficeCaption* caption);

    bool isRolledUp() const { return rolledUp_; }
    void rollUp();
    void rollDown();
    void toggle();

    // A disabled roller hides its button and leaves the window rolled down.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    QToolButton* button() const { return button_; }

signals:
    void rolledUpChanged(bool rolledUp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePicture();

    TMSOfficeCaption* caption_;
    QWidget* window_;
    QToolButton* button_;
    QAction* action_;
    bool rolledUp_ = false;
    bool enabled_ = true;
    QList<QPointer<QWidget>> disabled_; // contents we disabled, to enable again
    QPointer<QWidget> focus_;           // where the keyboard was before rolling up
};
