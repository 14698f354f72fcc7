#include "TFileOperationProgress.h"

#include "FileOperationTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* infoLabel(const QString& objectName, const QString& accessibleName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setAccessibleName(accessibleName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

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
    item_ = infoLabel(QStringLiteral("CurrentItem"), tr("Current item"));
    items_ = infoLabel(QStringLiteral("Items"), tr("Items done"));
    bytes_ = infoLabel(QStringLiteral("Bytes"), tr("Bytes done"));
    timeLeft_ = infoLabel(QStringLiteral("TimeLeft"), tr("Time left"));
    bar_ = new QProgressBar;
    bar_->setObjectName(QStringLiteral("Progress"));
    bar_->setAccessibleName(tr("Progress"));
    bar_->setRange(0, 0); // busy until the count is known
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(tr("Cancel the operation"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    connect(cancel_, &QPushButton::clicked, this, &TFileOperationProgress::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(operation_);
    layout->addWidget(item_);
    layout->addWidget(bar_);
    layout->addWidget(items_);
    layout->addWidget(bytes_);
    layout->addWidget(timeLeft_);
    layout->addWidget(buttons);
    items_->setText(tr("Counting items\u2026"));
}

void TFileOperationProgress::showProgress(const FileOperationProgress& progress) {
    const QString path = DisplayPath(progress.currentItem);
    item_->setText(fontMetrics().elidedText(path, Qt::ElideMiddle, qMax(200, width() - 40)));
    item_->setToolTip(path);
    if (progress.counting) {
        items_->setText(
            tr("Counting items\u2026 %1 so far").arg(QLocale().toString(progress.itemsTotal)));
        bytes_->clear();
        timeLeft_->clear();
        return;
    }
    bar_->setRange(0, 100);
    bar_->setValue(progress.percent());
    items_->setText(tr("%1 of %2 items")
                        .arg(QLocale().toString(qMin(progress.itemsDone, progress.itemsTotal)),
                             QLocale().toString(progress.itemsTotal)));
    bytes_->setVisible(progress.bytesTotal > 0);
    bytes_->setText(tr("%1 of %2")
                        .arg(ShortSizeText(qMin(progress.bytesDone, progress.bytesTotal)),
                             ShortSizeText(progress.bytesTotal)));
    timeLeft_->setText(cancelling_ ? tr("Cancelling\u2026") : TimeLeftText(progress.secondsLeft()));
}

void TFileOperationProgress::reject() {
    // Stays open until the job has stopped; the owner closes it then.
    if (cancelling_)
        return;
    cancelling_ = true;
    cancel_->setEnabled(false);
    timeLeft_->setText(tr("Cancelling\u2026"));
    emit cancelRequested();
}
