#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Restores and saves a top-level window's placement in the settings store, under
// <subKey>\<the window's object name>: Left, Top, Width and Height of its normal (not
// maximized, not minimized) rectangle and its WindowState (0 normal, 1 minimized, 2
// maximized), each as decimal text.
//
// Width and Height are of the whole window, its frame included: frameExtra is what the frame
// adds to the client size, so that a window of the designed outer size gets the designed
// client area, and the sizes round-trip exactly whatever the window manager draws.
//
// Runs on the GUI thread; each call opens the store, does a few reads or writes and closes it.
class TFnpFormEnh : public QObject {
    Q_OBJECT
public:
    struct Defaults {
        QRect outer; // left, top, width, height when nothing usable is stored
        QSize frameExtra;
    };

    TFnpFormEnh(QWidget* window, QString subKey, Defaults defaults);

    // Creates subKey when missing, then gives the hidden window its stored normal rectangle.
    // A missing, empty, non-numeric or non-text value gives the designed one; "0x" reads hex.
    // The stored state never maximizes or minimizes the window.
    void RestorePlacement();

    // Writes the placement: the rectangle last recorded in the normal state when the window is
    // maximized or minimized, else its current one. Raises Failure("Failed to create key ...")
    // or Failure("Failed to set data for '...'") when the store refuses.
    void SavePlacement();

    // The normal rectangle last recorded (outer size).
    QRect normalRectangle() const { return normal_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString placementKey() const;
    void recordNormalRectangle();

    QWidget* window_;
    QString subKey_;
    Defaults defaults_;
    QRect normal_;
};
