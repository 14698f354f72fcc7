#pragma once

#include "PaneTotals.h"
#include "RowBytes.h"

#include <QObject>

class FileListModel;
class QItemSelection;
class QItemSelectionModel;
class QModelIndex;

// The figures of a list's status line, kept as the list changes rather than counted again:
// the rows and the bytes of their files as the listing read them, and the same for the
// selected rows (those whose name column is selected).
//
// It follows the model's standard signals (rows inserted, removed, data changed: O(rows
// changed); a reset, a new order or moved rows: O(rows)) and the selection's
// selectionChanged (O(ranges changed), whatever their length), so no click or key costs a
// pass over the folder. Made after the selection model, so that it hears each change after
// the selection model has followed it. GUI thread.
class ListTotals : public QObject {
    Q_OBJECT
public:
    ListTotals(const FileListModel* model, const QItemSelectionModel* selection,
               QObject* parent = nullptr);

    // Every row, or the selected ones. O(1).
    PaneItemCount all() const { return {rows_.size(), rows_.total()}; }
    PaneItemCount selected() const { return selected_; }
    const FileListModel* model() const { return model_; }

private:
    // Reads every row again and sums the selection afresh. O(rows + ranges).
    void resync();
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // Adds (sign 1) or takes away (sign -1) the rows of ranges that hold the name column.
    void count(const QItemSelection& ranges, int sign);

    const FileListModel* model_;
    const QItemSelectionModel* selection_;
    RowBytes rows_;
    PaneItemCount selected_;
};
