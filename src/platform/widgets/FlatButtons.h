#pragma once

#include <QToolButton>

// The flat buttons of the program's bars. None of them takes the keyboard focus, so a
// command always acts where the user last clicked or typed. The hint is the tool tip and,
// for a button that shows only a picture, the name screen readers announce.

// A toolbar button (23 x 22 unless resized) that raises its bevel under the mouse.
class TToolbarButton97 : public QToolButton {
    Q_OBJECT
public:
    TToolbarButton97(const QString& hint, const QIcon& icon, QWidget* parent = nullptr);
};

// A flat button that shows its bevel only under the mouse; a caption, when it has one, sits
// to the right of its picture.
class TOfficeButton : public QToolButton {
    Q_OBJECT
public:
    explicit TOfficeButton(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
};

// A square button with a picture that keeps its bevel; it never takes the focus either.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    TSpeedButton(const QString& hint, const QIcon& icon, QWidget* parent = nullptr);
};
