/*
 * Builds a modal question about one failed item and turns the way the user leaves it into a single
 * answer. The constructor fills the labels from the ErrorQuestion and ties each button to choose()
 * with its own ErrorAnswer; reject(), which Qt calls for Escape and the close box, goes the same
 * way with Cancel. choose() emits the answer first and closes the dialog after that. Callers need
 * the signal to learn the choice, since the dialog's result code tells Cancel from the other three
 * answers but not those from each other.
 */
#include "TErrorDialog.h"

#include "FileOperationTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TErrorDialog::TErrorDialog(const ErrorQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ErrorDialog"));
    setWindowTitle(QCoreApplication::applicationName());
    setAccessibleName(tr("Error"));
    setModal(true);

    auto* icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    icon->setAccessibleName(tr("Warning"));

    auto* heading = new QLabel;
    heading->setObjectName(QStringLiteral("Heading"));
    // Plain text keeps a file name such as "<b>x</b>" from being taken for markup, which QLabel
    // would otherwise guess from the text.
    heading->setTextFormat(Qt::PlainText);
    // Both values go in through one arg() call, so a "%2" that happens to stand in the action text
    // is not replaced by the name.
    heading->setText(
        QStringLiteral("%1 \u201c%2\u201d").arg(question.action, DisplayName(question.path)));
    heading->setWordWrap(true);
    heading->setAccessibleName(tr("What failed"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto* reason = new QLabel;
    reason->setTextFormat(Qt::PlainText);
    reason->setText(question.systemText);
    reason->setObjectName(QStringLiteral("Reason"));
    reason->setWordWrap(true);
    reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    reason->setAccessibleName(tr("Reason"));
    reason->setVisible(!question.systemText.isEmpty());

    auto* path = new QLabel;
    path->setTextFormat(Qt::PlainText);
    path->setText(DisplayPath(question.path));
    path->setObjectName(QStringLiteral("Path"));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setAccessibleName(tr("Path"));

    retry_ = new QPushButton(tr("&Retry"));
    retry_->setObjectName(QStringLiteral("Retry"));
    retry_->setAccessibleName(tr("Try again"));
    skip_ = new QPushButton(tr("&Skip"));
    skip_->setObjectName(QStringLiteral("Skip"));
    skip_->setAccessibleName(tr("Skip this item"));
    skipAll_ = new QPushButton(tr("Skip &all"));
    skipAll_->setObjectName(QStringLiteral("SkipAll"));
    skipAll_->setAccessibleName(tr("Skip this and every further item that fails"));
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(tr("Cancel the whole operation"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(retry_, QDialogButtonBox::AcceptRole);
    buttons->addButton(skip_, QDialogButtonBox::AcceptRole);
    buttons->addButton(skipAll_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);

    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(reason);
    text->addWidget(path);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Only once the buttons are in the dialog: the button box shows what it is given, and the
    // first button becomes the default on showing when none of the dialog's own is.
    retry_->setVisible(question.canRetry);
    (question.canRetry ? retry_ : skip_)->setDefault(true);

    // The buttons' own clicked signals are used because the box's accepted() would be the same for
    // Retry, Skip and Skip all.
    connect(retry_, &QPushButton::clicked, this, [this] { choose(ErrorAnswer::Retry); });
    connect(skip_, &QPushButton::clicked, this, [this] { choose(ErrorAnswer::Skip); });
    connect(skipAll_, &QPushButton::clicked, this, [this] { choose(ErrorAnswer::SkipAll); });
    connect(cancel_, &QPushButton::clicked, this, [this] { choose(ErrorAnswer::Cancel); });
}

void TErrorDialog::reject() {
    choose(ErrorAnswer::Cancel);
}

void TErrorDialog::choose(ErrorAnswer answer) {
    // Set before the signal goes out, so a slot that closes the dialog, and so comes back here
    // through reject(), does not cause a second answer.
    if (!answered_) {
        answered_ = true;
        emit answered(answer);
    }
    // The base class must be named here: a plain reject() would run the override, which calls
    // choose() again, without end.
    if (answer == ErrorAnswer::Cancel)
        QDialog::reject();
    else
        accept();
}
