#include "TConflictDialog.h"

#include "FileOperationTexts.h"
#include "FileSystemCalls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

QString kindText(const ConflictSide& side) {
    if (side.isFolder)
        return tr("Folder");
    if (side.isSymlink)
        return tr("Symbolic link");
    return tr("File");
}

QGroupBox* sideBox(const QString& title, const ConflictSide& side, const QString& objectName) {
    auto* box = new QGroupBox(title);
    box->setObjectName(objectName);
    box->setAccessibleName(title);
    auto* form = new QFormLayout(box);
    auto addRow = [&](const QString& label, const QString& value, const char* role) {
        auto* valueLabel = new QLabel;
        valueLabel->setTextFormat(Qt::PlainText); // names may hold "<" and "&"
        valueLabel->setText(value);
        valueLabel->setObjectName(objectName + QLatin1String(role));
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        valueLabel->setAccessibleName(title + u' ' + label);
        valueLabel->setWordWrap(true);
        form->addRow(label, valueLabel);
    };
    addRow(tr("Name:"), DisplayName(side.path), "Name");
    addRow(tr("In:"), DisplayPath(ParentPath(side.path)), "Folder");
    addRow(tr("Kind:"), kindText(side), "Kind");
    if (!side.isFolder)
        addRow(tr("Size:"), SizeText(side.size), "Size");
    addRow(tr("Modified:"), DateText(side.modified), "Modified");
    return box;
}

} // namespace

TConflictDialog::TConflictDialog(const ConflictQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ConflictDialog"));
    setWindowTitle(QCoreApplication::applicationName());
    setAccessibleName(tr("Item already exists"));
    setModal(true);

    const QString name = DisplayName(question.existing.path);
    const QString folder = DisplayPath(ParentPath(question.existing.path));
    QString heading;
    if (question.isMerge)
        heading = tr("A folder named \u201c%1\u201d already exists in \u201c%2\u201d. Merging "
                     "puts the new folder\u2019s items into it; items with the same names are "
                     "asked about one by one.")
                      .arg(name, folder);
    else if (!question.canReplace)
        heading = tr("\u201c%1\u201d already exists in \u201c%2\u201d and is a %3; it cannot "
                     "be replaced by a %4.")
                      .arg(name, folder, kindText(question.existing).toLower(),
                           kindText(question.source).toLower());
    else
        heading = tr("\u201c%1\u201d already exists in \u201c%2\u201d.").arg(name, folder);
    auto* headingLabel = new QLabel;
    headingLabel->setTextFormat(Qt::PlainText);
    headingLabel->setText(heading);
    headingLabel->setObjectName(QStringLiteral("Heading"));
    headingLabel->setWordWrap(true);
    headingLabel->setAccessibleName(tr("Conflict"));

    replace_ = new QPushButton(question.isMerge ? tr("&Merge") : tr("&Replace"));
    replace_->setObjectName(QStringLiteral("Replace"));
    replace_->setAccessibleName(question.isMerge ? tr("Merge the folders")
                                                 : tr("Replace the existing item"));
    replace_->setEnabled(question.canReplace);
    keepBoth_ = new QPushButton(tr("Keep &both"));
    keepBoth_->setObjectName(QStringLiteral("KeepBoth"));
    keepBoth_->setAccessibleName(tr("Keep both, giving the new item another name"));
    skip_ = new QPushButton(tr("&Skip"));
    skip_->setObjectName(QStringLiteral("Skip"));
    skip_->setAccessibleName(tr("Skip this item"));
    cancel_ = new QPushButton(tr("Cancel"));
    cancel_->setObjectName(QStringLiteral("Cancel"));
    cancel_->setAccessibleName(tr("Cancel the whole operation"));
    applyToAll_ = new QCheckBox(tr("&Apply to all conflicts"));
    applyToAll_->setObjectName(QStringLiteral("ApplyToAll"));
    applyToAll_->setAccessibleName(tr("Apply this answer to all further conflicts"));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(replace_, QDialogButtonBox::AcceptRole);
    buttons->addButton(keepBoth_, QDialogButtonBox::AcceptRole);
    buttons->addButton(skip_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    // Skip is the default: Enter never destroys anything.
    skip_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addWidget(sideBox(tr("Existing item"), question.existing, QStringLiteral("Existing")));
    layout->addWidget(sideBox(tr("New item"), question.source, QStringLiteral("New")));
    layout->addWidget(applyToAll_);
    layout->addWidget(buttons);

    connect(replace_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Replace); });
    connect(keepBoth_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::KeepBoth); });
    connect(skip_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Skip); });
    connect(cancel_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Cancel); });
}

void TConflictDialog::reject() {
    choose(ConflictAnswer::Cancel);
}

void TConflictDialog::choose(ConflictAnswer::Action action) {
    if (!answered_) {
        answered_ = true;
        emit answered({action, action != ConflictAnswer::Cancel && applyToAll_->isChecked()});
    }
    if (action == ConflictAnswer::Cancel)
        QDialog::reject();
    else
        accept();
}
