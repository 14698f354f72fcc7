/*
 * Builds a modal question about one item and turns every way out of it into a single answer. The
 * constructor lays out the widgets and wires the buttons. Their clicks and reject() all end in
 * choose(), which sends the answer first and closes the dialog afterwards, with answered_ keeping
 * the signal from going out twice.
 */
#include "TCannotTrashDialog.h"

#include "FileOperationTexts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCannotTrashDialog::TCannotTrashDialog(const CannotTrashQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CannotTrashDialog"));
    setWindowTitle(QCoreApplication::applicationName());
    setAccessibleName(tr("Cannot move to the Trash"));
    setModal(true);

    auto* heading = new QLabel;
    heading->setObjectName(QStringLiteral("Heading"));
    // The name comes from the file system: as plain text, one such as "<b>x</b>" shows as it is,
    // not as markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setText(
        tr("\u201c%1\u201d cannot be moved to the Trash.").arg(DisplayName(question.path)));
    heading->setWordWrap(true);
    heading->setAccessibleName(tr("What failed"));
    auto* reason = new QLabel;
    reason->setObjectName(QStringLiteral("Reason"));
    reason->setTextFormat(Qt::PlainText);
    reason->setText(question.systemText);
    reason->setWordWrap(true);
    reason->setAccessibleName(tr("Reason"));
    auto* offer = new QLabel(tr("Delete it for good instead? It cannot be restored."));
    offer->setObjectName(QStringLiteral("Offer"));
    offer->setWordWrap(true);
    offer->setAccessibleName(tr("Question"));

    delete_ = new QPushButton(tr("&Delete for good"));
    delete_->setObjectName(QStringLiteral("DeleteForGood"));
    delete_->setAccessibleName(tr("Delete it for good"));
    skip_ = new QPushButton(tr("&Skip"));
    skip_->setObjectName(QStringLiteral("Skip"));
    skip_->setAccessibleName(tr("Skip this item"));
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(tr("Cancel the whole operation"));
    applyToAll_ = new QCheckBox(tr("&Apply to all items that cannot be trashed"));
    applyToAll_->setObjectName(QStringLiteral("ApplyToAll"));
    applyToAll_->setAccessibleName(tr("Apply this answer to all further items"));
    // The box's own accepted and rejected signals are not connected: the roles only arrange the
    // buttons, and each click is wired below.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(delete_, QDialogButtonBox::DestructiveRole);
    buttons->addButton(skip_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(reason);
    layout->addWidget(offer);
    layout->addWidget(applyToAll_);
    layout->addWidget(buttons);
    // Once the button is in the dialog: else "Delete for good", the first, would become the
    // default on showing.
    skip_->setDefault(true);

    connect(delete_, &QPushButton::clicked, this,
            [this] { choose(CannotTrashAnswer::DeleteForGood); });
    connect(skip_, &QPushButton::clicked, this, [this] { choose(CannotTrashAnswer::Skip); });
    connect(cancel_, &QPushButton::clicked, this, [this] { choose(CannotTrashAnswer::Cancel); });
}

// QDialog calls this for Escape and when the window is closed, so those ways out give an answer
// too.
void TCannotTrashDialog::reject() {
    choose(CannotTrashAnswer::Cancel);
}

void TCannotTrashDialog::choose(CannotTrashAnswer::Action action) {
    if (!answered_) {
        // Set before the signal goes out: a slot that closes the dialog comes back here without a
        // second answer.
        answered_ = true;
        // With the box ticked, Skip goes out as {Skip, true} but Cancel as {Cancel, false}.
        emit answered({action, action != CannotTrashAnswer::Cancel && applyToAll_->isChecked()});
    }
    // The base class is named because a plain reject() would call choose() again, without end.
    if (action == CannotTrashAnswer::Cancel)
        QDialog::reject();
    else
        accept();
}
