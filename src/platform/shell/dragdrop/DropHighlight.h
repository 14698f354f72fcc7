#pragma once

#include <QWidget>

// Marks where a drop would go while something is dragged over a view: a filled rectangle
// over the item under the cursor, or a frame round the whole view when the drop goes into
// the view's own folder. A child of the viewport that mice and drops pass through.
class DropHighlight : public QWidget {
public:
    enum class Style { Item, Frame };

    explicit DropHighlight(QWidget* viewport);
    void showAt(const QRect& area, Style style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_ = Style::Item;
};
