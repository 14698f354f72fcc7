/*
 * Shows the two sides of a name conflict and turns the user's choice into one answer. The
 * constructor fills the dialog from the question and enables or hides buttons to suit it. Most
 * buttons go straight to choose(), which emits and closes; Rename goes through rename(), which
 * first opens the name field and reaches choose() only with a name that passes NameProblem. The
 * hidden or shown state of nameRow_ tells rename() which of its two steps is due.
 */
#include "TConflictDialog.h"

#include "CopyNames.h"
#include "FileOperationTexts.h"
#include "FileSystemCalls.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Serves only the free functions here. Inside the class, tr is the one from Q_OBJECT, so those
// texts are looked up under the class's own context, not under "FileOperation".
QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// The folder test comes first, and whatever is neither a folder nor a symbolic link is called a
// file.
QString kindText(const ConflictSide& side) {
    if (side.isFolder)
        return tr("Folder");
    if (side.isSymlink)
        return tr("Symbolic link");
    return tr("File");
}

// Builds the details of one side. objectName is also the prefix of each value label's name:
// "Existing" and "Size" give "ExistingSize", so the two boxes' labels stay distinct. The box has
// no parent until the caller puts it into a layout.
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
    // A merge is tested first, whatever canReplace says. Both names go into one arg() call, which
    // fills the places in a single pass: a file called "%2" is shown as such and not replaced by
    // the folder. A file meeting a folder that it cannot replace reads "is a folder; it cannot be
    // replaced by a file".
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

    // For two folders only the label changes: the answer sent is still Replace, so the receiver
    // has to know that the question was a merge.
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
    // Only the new item counts here. A file that meets a folder still gets both extra buttons;
    // with canReplace false, "Replace older only" is greyed out while Rename can be used.
    const bool fileConflict = !question.source.isFolder;
    replaceOlder_ = new QPushButton(tr("Replace &older only"));
    replaceOlder_->setObjectName(QStringLiteral("ReplaceOlder"));
    replaceOlder_->setAccessibleName(tr("Replace the existing item only if it is older"));
    replaceOlder_->setEnabled(question.canReplace);
    rename_ = new QPushButton(tr("Re&name\u2026"));
    rename_->setObjectName(QStringLiteral("Rename"));
    rename_->setAccessibleName(tr("Give the new item a name of your choice"));
    applyToAll_ = new QCheckBox(tr("&Apply to all conflicts"));
    applyToAll_->setObjectName(QStringLiteral("ApplyToAll"));
    applyToAll_->setAccessibleName(tr("Apply this answer to all further conflicts"));

    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("NewName"));
    nameField_->setAccessibleName(tr("New name"));
    auto* nameLabel = new QLabel(tr("Ne&w name:"));
    nameLabel->setBuddy(nameField_);
    nameProblem_ = new QLabel;
    nameProblem_->setObjectName(QStringLiteral("NameProblem"));
    nameProblem_->setTextFormat(Qt::PlainText);
    nameProblem_->setWordWrap(true);
    nameProblem_->setAccessibleName(tr("Why the name cannot be used"));
    // One widget around the field, its label and the problem text, so that they hide and show
    // together.
    nameRow_ = new QWidget;
    auto* nameForm = new QFormLayout(nameRow_);
    nameForm->setContentsMargins({});
    nameForm->addRow(nameLabel, nameField_);
    nameForm->addRow(nameProblem_);
    nameRow_->hide();
    // Kept as a copy, because Rename may be pressed long after the constructor's question is gone.
    sourceName_ = BaseName(CleanPath(question.source.path));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(replace_, QDialogButtonBox::AcceptRole);
    buttons->addButton(replaceOlder_, QDialogButtonBox::AcceptRole);
    buttons->addButton(rename_, QDialogButtonBox::AcceptRole);
    buttons->addButton(keepBoth_, QDialogButtonBox::AcceptRole);
    buttons->addButton(skip_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    // Offered for files only.
    replaceOlder_->setVisible(fileConflict);
    // Visibility is set after addButton() has given the buttons a parent: showing a widget without
    // one would open it as a window of its own.
    rename_->setVisible(fileConflict);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel);
    layout->addWidget(sideBox(tr("Existing item"), question.existing, QStringLiteral("Existing")));
    layout->addWidget(sideBox(tr("New item"), question.source, QStringLiteral("New")));
    layout->addWidget(applyToAll_);
    layout->addWidget(nameRow_);
    layout->addWidget(buttons);
    // Skip is the default: Enter never destroys anything. Set once the button is the
    // dialog's, or the dialog would make the first button (Replace) its default.
    skip_->setDefault(true);

    connect(replace_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Replace); });
    connect(keepBoth_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::KeepBoth); });
    connect(skip_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Skip); });
    connect(cancel_, &QPushButton::clicked, this, [this] { choose(ConflictAnswer::Cancel); });
    connect(replaceOlder_, &QPushButton::clicked, this,
            [this] { choose(ConflictAnswer::ReplaceOlder); });
    connect(rename_, &QPushButton::clicked, this, &TConflictDialog::rename);
    // The question is asked again after a name that did not work: the field opens at once with
    // that name. This has to come last, since it needs the finished widgets and moves the default
    // from Skip to Rename.
    if (!question.nameProblem.isEmpty())
        openNameField(question.triedName, question.nameProblem);
}

void TConflictDialog::openNameField(const QByteArray& name, const QString& problem) {
    filledName_ = name;
    filledText_ = QString::fromUtf8(name);
    // The text goes in before the selection, because setText() drops any selection. The selection
    // is counted in QString units, not bytes: a stem "é" is two bytes in UTF-8 but one unit.
    nameField_->setText(filledText_);
    // The stem is selected: typing replaces it and keeps the extension.
    nameField_->setSelection(0, QString::fromUtf8(SplitName(name, false).stem).size());
    nameProblem_->setText(problem);
    nameProblem_->setVisible(!problem.isEmpty());
    nameRow_->show();
    // Enter now confirms the name; it still destroys nothing.
    rename_->setDefault(true);
    nameField_->setFocus();
}

void TConflictDialog::rename() {
    // isVisibleTo() rather than isVisible(): the row counts as open even while the dialog itself
    // is not on screen, as when the constructor opened it.
    if (!nameRow_->isVisibleTo(this)) {
        openNameField(sourceName_, {});
        return;
    }
    const QString typed = nameField_->text();
    // A name with the byte FF shows a replacement character there, and toUtf8() would turn that
    // into EF BF BD, another name. Untouched text therefore sends the original bytes.
    const QByteArray name = typed == filledText_ ? filledName_ : typed.toUtf8();
    const QString problem = NameProblem(name);
    // With a bad name nothing is answered: the dialog stays open, and the next press checks the
    // field afresh.
    if (!problem.isEmpty()) {
        nameProblem_->setText(problem);
        nameProblem_->show();
        nameField_->setFocus();
        return;
    }
    choose(ConflictAnswer::Rename, name);
}

void TConflictDialog::reject() {
    choose(ConflictAnswer::Cancel);
}

void TConflictDialog::choose(ConflictAnswer::Action action, const QByteArray& name) {
    if (!answered_) {
        answered_ = true;
        // A typed name fits one item only, so Rename never applies to all: with the box ticked it
        // goes out with false, while Replace goes out with true and an empty name.
        const bool forAll = action != ConflictAnswer::Cancel && action != ConflictAnswer::Rename &&
                            applyToAll_->isChecked();
        emit answered({action, forAll, name});
    }
    // Named through QDialog, as this class's reject() leads back here. Every other action closes
    // as accepted, so only the signal tells them apart.
    if (action == ConflictAnswer::Cancel)
        QDialog::reject();
    else
        accept();
}
