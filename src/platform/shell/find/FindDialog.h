#pragma once

#include "FileSearch.h"

#include <QDialog>
#include <functional>

class FindResultsModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

// The find window for one folder: name masks, subfolders on or off, optional text
// contained, Find and Stop, the results as they are found and a status line. Activating a
// result (double click, Enter) opens a file through FileOpener and shows a folder through
// showFolder. Closing it stops the search.
//
// Child widgets carry object names for tests: "names", "text", "subfolders", "matchCase",
// "find", "stop", "results", "status".
class FindDialog : public QDialog {
    Q_OBJECT
public:
    FindDialog(const QByteArray& folder, std::function<void(const QByteArray&)> showFolder,
               QWidget* parent = nullptr);

    void startSearch();
    void stopSearch();
    bool isSearching() const;
    FindResultsModel* results() const { return model_; }
    // Opens the result at a row of the view (sorted as shown).
    void activate(const QModelIndex& viewIndex);

signals:
    // The search ended, run to its end or stopped.
    void searchFinished();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showProgress(const SearchProgress& progress, const QString& state);
    void setSearching(bool searching);
    void showContainingFolder();

    QByteArray folder_;
    std::function<void(const QByteArray&)> showFolder_;
    QLineEdit* names_ = nullptr;
    QLineEdit* text_ = nullptr;
    QCheckBox* subfolders_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTreeView* view_ = nullptr;
    QLabel* status_ = nullptr;
    FindResultsModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    FileSearcher* searcher_ = nullptr;
};
