/*
 * Shows a running file operation from the reports its owner passes in, then turns the same window
 * into a summary of the result. showProgress() starts with a busy bar while items are counted,
 * then fills in the figures and leaves the rate to showSpeed(), which keeps a short history of
 * samples. showSummary() sets summary_, after which further progress reports are ignored and
 * reject() really closes the window. Before that, reject() merely asks for a cancel through
 * cancelRequested(), once, and records it in cancelling_.
 */
#include "TFileOperationProgress.h"

#include "FileOperationTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a label without a parent; the dialog's layout adopts it later. Plain text matters because
// paths shown in these labels may contain characters that look like markup.
QLabel* infoLabel(const QString& objectName, const QString& accessibleName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setAccessibleName(accessibleName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Seven samples at least 500 ms apart enclose six gaps, so a full history reaches back 6 x 500 =
// 3000 ms, or longer when reports come in slowly.
constexpr qint64 kSampleEveryMs = 500;
constexpr qsizetype kSamples = 7; // three seconds
// Below this span no rate is shown. It also keeps the division in showSpeed() away from zero, as
// the first report is measured against itself.
constexpr qint64 kShortestSpanMs = 1000;

} // namespace

TFileOperationProgress::TFileOperationProgress(FileOperationKind kind, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FileOperationProgress"));
    setWindowTitle(OperationTitle(kind));
    setAccessibleName(OperationTitle(kind));
    setModal(false);
    setMinimumWidth(440);

    operation_ = infoLabel(QStringLiteral("Operation"), tr("Operation"));
    operation_->setText(OperationTitle(kind));
    QFont bold = operation_->font();
    bold.setBold(true);
    operation_->setFont(bold);
    destination_ = infoLabel(QStringLiteral("Destination"), tr("Destination folder"));
    destination_->setVisible(false);
    item_ = infoLabel(QStringLiteral("CurrentItem"), tr("Current item"));
    items_ = infoLabel(QStringLiteral("Items"), tr("Items done"));
    bytes_ = infoLabel(QStringLiteral("Bytes"), tr("Bytes done"));
    speed_ = infoLabel(QStringLiteral("Speed"), tr("Speed"));
    timeLeft_ = infoLabel(QStringLiteral("TimeLeft"), tr("Time left"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("Progress"));
    bar_->setAccessibleName(tr("Progress"));
    bar_->setRange(0, 0); // busy until the count is known
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(tr("Cancel the operation"));
    close_ = new QPushButton(tr("Close"));
    close_->setObjectName(QStringLiteral("Close"));
    close_->setAccessibleName(tr("Close the summary"));
    close_->setVisible(false);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    buttons->addButton(close_, QDialogButtonBox::AcceptRole);
    // Cancel takes the same path as Escape and the close box, so all three share the checks in
    // reject().
    connect(cancel_, &QPushButton::clicked, this, &TFileOperationProgress::reject);
    connect(close_, &QPushButton::clicked, this, &TFileOperationProgress::accept);

    summaryText_ = infoLabel(QStringLiteral("Summary"), tr("What was done"));
    summaryText_->setWordWrap(true);
    summaryText_->setVisible(false);
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("SummaryList"));
    list_->setAccessibleName(tr("Items skipped or done in part, and why"));
    list_->setHeaderLabels({tr("Item"), tr("What happened")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    list_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(operation_);
    layout->addWidget(destination_);
    layout->addWidget(item_);
    layout->addWidget(bar_);
    layout->addWidget(items_);
    layout->addWidget(bytes_);
    layout->addWidget(speed_);
    layout->addWidget(timeLeft_);
    layout->addWidget(summaryText_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    items_->setText(tr("Counting items\u2026"));
}

void TFileOperationProgress::setDestination(const QByteArray& folder) {
    destination_->setText(folder.isEmpty() ? QString() : DestinationText(folder));
    destination_->setToolTip(DisplayPath(folder));
    // A destination set after the summary has appeared must not bring the label back.
    destination_->setVisible(!folder.isEmpty() && !summary_);
}

void TFileOperationProgress::showProgress(const FileOperationProgress& progress) {
    // Reports still under way when the summary appears would otherwise overwrite its window.
    if (summary_)
        return;
    const QString path = DisplayPath(progress.currentItem);
    // Cuts the middle out of a long path so that its start and the file name stay readable: a
    // window 440 wide leaves 440 - 40 = 400 pixels, and a narrow one at least 200. The tooltip
    // keeps the full path.
    item_->setText(fontMetrics().elidedText(path, Qt::ElideMiddle, qMax(200, width() - 40)));
    item_->setToolTip(path);
    if (progress.counting) {
        items_->setText(
            tr("Counting items\u2026 %1 so far").arg(QLocale().toString(progress.itemsTotal)));
        bytes_->clear();
        speed_->clear();
        timeLeft_->clear();
        return;
    }
    // Leaves the busy state that the constructor set with the range 0 to 0.
    bar_->setRange(0, 100);
    bar_->setValue(progress.percent());
    // The done count is capped at the total, so 12 done of 10 counted reads "10 of 10". The bytes
    // below are treated alike.
    items_->setText(tr("%1 of %2 items")
                        .arg(QLocale().toString(qMin(progress.itemsDone, progress.itemsTotal)),
                             QLocale().toString(progress.itemsTotal)));
    bytes_->setVisible(progress.bytesTotal > 0);
    bytes_->setText(tr("%1 of %2")
                        .arg(ShortSizeText(qMin(progress.bytesDone, progress.bytesTotal)),
                             ShortSizeText(progress.bytesTotal)));
    showSpeed(progress);
    // Reports go on arriving after a cancel until the job stops, and they must not replace the
    // notice with a time.
    timeLeft_->setText(cancelling_ ? tr("Cancelling\u2026") : TimeLeftText(progress.secondsLeft()));
}

// Measures the rate from the oldest kept sample to the current report, whether or not that report
// is itself stored. With 2,000,000 bytes at 1000 ms as the oldest sample and 8,000,000 at 4000 ms
// now, it is 6,000,000 x 1000 / 3000 = 2,000,000 bytes per second.
void TFileOperationProgress::showSpeed(const FileOperationProgress& progress) {
    speed_->setVisible(progress.bytesTotal > 0);
    // The first report is stored whatever its time, so first() below has a sample to read.
    if (samples_.isEmpty() || progress.elapsedMs - samples_.last().first >= kSampleEveryMs) {
        samples_.append({progress.elapsedMs, progress.bytesDone});
        if (samples_.size() > kSamples)
            samples_.removeFirst();
    }
    const qint64 spanMs = progress.elapsedMs - samples_.first().first;
    if (spanMs < kShortestSpanMs) {
        speed_->clear(); // too early to tell a rate that means anything
        return;
    }
    // A byte count that has dropped below the oldest sample gives a rate of 0, not a negative one.
    const qint64 bytes = qMax<qint64>(0, progress.bytesDone - samples_.first().second);
    speed_->setText(SpeedText(double(bytes) * 1000.0 / double(spanMs)));
}

// Call it once, when the job has ended: rows are appended to what the list already holds, and the
// progress parts are not shown again.
void TFileOperationProgress::showSummary(const FileOperationResult& result) {
    summary_ = true;
    operation_->setText(SummaryHeading(result));
    setAccessibleName(SummaryHeading(result));
    const QList<QWidget*> progressParts{destination_, item_,  bar_,      items_,
                                        bytes_,       speed_, timeLeft_, cancel_};
    for (QWidget* part : progressParts)
        part->setVisible(false);

    QStringList lines = SummaryLines(result);
    auto addRow = [this](const QByteArray& path, const QString& why) {
        // The list owns the row from its construction on, so nothing here deletes it.
        auto* row = new QTreeWidgetItem(list_, {DisplayPath(path), why});
        row->setToolTip(0, DisplayPath(path));
        row->setToolTip(1, why);
    };
    for (const FailedItem& item : result.failed)
        addRow(item.path, item.message);
    for (const FailedItem& item : result.passedOver)
        addRow(item.path, item.message);
    // Partly done items carry no message of their own; their text comes from the kind of
    // operation.
    for (const QByteArray& path : result.partial)
        addRow(path, PartlyDoneText(result.kind));
    // This line introduces the list, so it is added after the rows are in and left out when there
    // are none.
    if (list_->topLevelItemCount() > 0)
        lines << tr("What was skipped or done in part, and why:");
    summaryText_->setText(lines.join(u'\n'));
    summaryText_->setVisible(true);
    list_->setVisible(list_->topLevelItemCount() > 0);
    list_->resizeColumnToContents(0);

    close_->setVisible(true);
    // As default button with the focus, Close answers Enter at once; Cancel is hidden by now.
    close_->setDefault(true);
    close_->setFocus();
}

void TFileOperationProgress::reject() {
    if (summary_) {
        QDialog::reject(); // the summary has been read: close it
        return;
    }
    // Stays open until the job has stopped; the owner closes it then.
    if (cancelling_)
        return;
    // Set before the signal, so a second Escape, or a slot that leads back here, does not ask
    // again.
    cancelling_ = true;
    cancel_->setEnabled(false);
    timeLeft_->setText(tr("Cancelling\u2026"));
    emit cancelRequested();
}
