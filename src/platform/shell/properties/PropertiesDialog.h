#pragma once

#include "ItemDetails.h"
#include "TreeTotals.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;

// The properties window: for one item its name, type, location, size (a folder's total and
// contents counted in the background), dates, owner, group and permissions, which its owner
// may change; for several items their count and total size. Closing it stops the count.
//
// The shown fields carry object names ("name", "type", "location", "linkTarget", "size",
// "contents", "created", "modified", "accessed", "owner", "group", "items"; the permission
// boxes "permission_<who>_<what>" with who user/group/other and what read/write/execute).
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // paths: raw absolute paths of existing items, at least one. Reads the one item's details
    // on this thread (ReadItemDetails).
    PropertiesDialog(const QList<QByteArray>& paths, QWidget* parent = nullptr);
    // The same with the details of paths.first() read already (used when there is one path).
    PropertiesDialog(const QList<QByteArray>& paths, const ItemDetails& details,
                     QWidget* parent = nullptr);

    // Whether the background count is still running.
    bool isCounting() const;

    // Writes the permission boxes' changes; false (after the error box) on failure.
    bool apply();

    void done(int result) override;

signals:
    // The count of folder contents ended; the fields show the final totals.
    void countFinished();

private:
    void buildSingle(QFormLayout* form);
    void buildSeveral(QFormLayout* form);
    QLabel* addField(QFormLayout* form, const QString& label, const QString& name,
                     const QString& text);
    QWidget* buildPermissions();
    void showPermissions();
    void updateApply();
    void startCount(const QList<QByteArray>& paths);
    void showTotals(const TreeTotals& totals, bool final);

    QList<QByteArray> paths_;
    ItemDetails details_; // the one item's; unused for several
    QLabel* size_ = nullptr;
    QLabel* contents_ = nullptr;
    QCheckBox* permissions_[9] = {}; // owner rwx, group rwx, others rwx
    quint32 shownMode_ = 0;
    QDialogButtonBox* buttons_ = nullptr;
    TreeCounter* counter_ = nullptr;
};

// "1.2 MB (1,234,567 bytes)"; bytes alone below a kilobyte.
QString FormatTotalSize(qint64 bytes);
