#pragma once

#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

// The two views a list shows its rows in, with the hooks the list needs: its own key
// handling before the view's, a click that reports after the view has updated the
// selection, and whether a name is being edited. GUI thread only.
template <class View> class ListViewHooks : public View {
public:
    using View::View;

    // Returns true when the key was handled (the view then does not see it).
    std::function<bool(QKeyEvent*)> keyPressed;
    std::function<void(QKeyEvent*)> keyReleased;
    std::function<void()> clicked;

    bool isEditing() const { return this->state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (keyPressed && keyPressed(event))
            return;
        View::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        View::keyReleaseEvent(event);
        if (keyReleased)
            keyReleased(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        View::mouseReleaseEvent(event);
        if (clicked && event->button() == Qt::LeftButton)
            clicked();
    }
};

class ListNameDelegate;

// Large icons, small icons and list: one list view laid out three ways. Every item gets the
// same cell, so that a million rows need not be measured one by one.
class ListIconView : public ListViewHooks<QListView> {
public:
    explicit ListIconView(QWidget* parent = nullptr);
    // 0 large icons, 1 small icons, 2 list.
    void setStyle(int style);

protected:
    // What a change of selection repaints. A wrapped list measures each item of a range on
    // its own (a million for select all): a long change repaints the viewport instead.
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;

private:
    ListNameDelegate* delegate_;
    int style_ = 0;
};

// Details: a row per item with all columns; a header click sorts. A table of rows of one
// height: a tree view lays all its rows out again after any row comes or goes (40 ms for a
// million), a table only moves its rows' sections. Keys move from row to row as in a tree:
// Left and Right scroll, Home and End go to the first and the last row, Tab leaves.
class ListDetailsView : public ListViewHooks<QTableView> {
public:
    explicit ListDetailsView(QWidget* parent = nullptr);
    QHeaderView* header() const { return horizontalHeader(); }
    // Gives the columns widths that fit what they show, and the rows their height.
    void setModel(QAbstractItemModel* model) override;
    // The header gets a selection of its own, always empty: it asks whether a whole column
    // is selected, row by row, at every repaint (a million rows after select all), only to
    // draw its sections pressed.
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    QItemSelectionModel* headerSelection_ = nullptr;
};

// Edits names in place. A rename the model refuses (it raises Failure) is shown in the
// standard error box, once, and the item keeps its old name.
class ListNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every item this size (an invalid size: as measured).
    void setItemSize(const QSize& size) { itemSize_ = size; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    QSize itemSize_;
    mutable bool committing_ = false;
};
