/*
 * Builds the properties window and keeps its fields up to date. The constructor picks one of two
 * layouts by the number of paths, and whichever runs also creates buttons_. Folder totals come
 * from a TreeCounter whose signals end in showTotals, first as running figures and then as final
 * ones. Permission edits are always measured against shownMode_, the mode last put into the boxes:
 * updateApply compares with it to enable Apply, and apply sends just the differing bits and then
 * reloads the boxes from disk. Accepting the dialog passes through done, which applies first and
 * refuses to close on failure.
 */
#include "PropertiesDialog.h"

#include "platform/application/ErrorBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <sys/stat.h>

namespace {

// Same order as permissions_: index who * 3 + what, so 5 (group, execute) is S_IXGRP.
constexpr quint32 PermissionBits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                                       S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};

QString formatDate(const QDateTime& when) {
    if (!when.isValid())
        return PropertiesDialog::tr("Unknown");
    // The long date reads well; the long time would add the zone's full name.
    const QLocale locale;
    return locale.toString(when.date(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

// One is worded apart from other counts, zero included: "0 files, 1 folder".
QString countText(qint64 files, qint64 folders) {
    const QLocale locale;
    const QString fileText = files == 1
                                 ? PropertiesDialog::tr("1 file")
                                 : PropertiesDialog::tr("%1 files").arg(locale.toString(files));
    const QString folderText =
        folders == 1 ? PropertiesDialog::tr("1 folder")
                     : PropertiesDialog::tr("%1 folders").arg(locale.toString(folders));
    return fileText + QStringLiteral(", ") + folderText;
}

} // namespace

// 1536 becomes "1.5 kB (1,536 bytes)" in an English locale, as the traditional format divides by
// 1024; 1000 stays "1,000 bytes".
QString FormatTotalSize(qint64 bytes) {
    const QLocale locale;
    const QString exact = PropertiesDialog::tr("%1 bytes").arg(locale.toString(bytes));
    if (bytes < 1024)
        return exact;
    return QStringLiteral("%1 (%2)").arg(
        locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), exact);
}

// Only a single path is read here. Several paths get empty details, which buildSeveral does not
// look at.
PropertiesDialog::PropertiesDialog(const QList<QByteArray>& paths, QWidget* parent)
    : PropertiesDialog(paths, paths.size() == 1 ? ReadItemDetails(paths.first()) : ItemDetails(),
                       parent) {}

PropertiesDialog::PropertiesDialog(const QList<QByteArray>& paths, const ItemDetails& details,
                                   QWidget* parent)
    : QDialog(parent)
    , paths_(paths)
    , details_(details) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(form);
    if (paths_.size() == 1)
        buildSingle(form);
    else
        buildSeveral(form);
    layout->addStretch();
    // buttons_ exists only once one of the build functions has run, so this must stay after them.
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QLabel* PropertiesDialog::addField(QFormLayout* form, const QString& label, const QString& name,
                                   const QString& text) {
    auto* field = new QLabel(text, this);
    field->setObjectName(name);
    // A file name may look like markup; as plain text "<b>x</b>" is shown letter by letter.
    field->setTextFormat(Qt::PlainText);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Names and paths can be long: they wrap. The other fields are short and must not, as
    // a wrapped label in a form is cut to one line.
    const bool mayBeLong = name == u"name" || name == u"location" || name == u"linkTarget";
    field->setWordWrap(mayBeLong);
    if (mayBeLong)
        field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 40);
    form->addRow(label, field);
    return field;
}

void PropertiesDialog::buildSingle(QFormLayout* form) {
    setWindowTitle(tr("%1 Properties").arg(details_.name));
    QString type = details_.typeName;
    // typeName describes the target here, so the text has to say that the item is a link. A broken
    // link already has a type name of its own.
    if (details_.isSymlink && !details_.isBrokenLink)
        type = tr("Link to %1").arg(type);
    addField(form, tr("Name:"), QStringLiteral("name"), details_.name);
    addField(form, tr("Type:"), QStringLiteral("type"), type);
    addField(form, tr("Location:"), QStringLiteral("location"), details_.location);
    if (details_.isSymlink)
        addField(form, tr("Link target:"), QStringLiteral("linkTarget"),
                 ShownText(details_.linkTarget));
    if (details_.isFolder) {
        size_ = addField(form, tr("Size:"), QStringLiteral("size"), QString());
        contents_ = addField(form, tr("Contents:"), QStringLiteral("contents"), QString());
        // Counting writes its first text at once, so size_ and contents_ must both be set before
        // this call. A link to a folder gets neither: isFolder is false for it and its size is -1,
        // so no size row appears.
        startCount(paths_);
    } else if (details_.size >= 0) {
        addField(form, tr("Size:"), QStringLiteral("size"), FormatTotalSize(details_.size));
    }
    addField(form, tr("Created:"), QStringLiteral("created"), formatDate(details_.created));
    addField(form, tr("Modified:"), QStringLiteral("modified"), formatDate(details_.modified));
    addField(form, tr("Accessed:"), QStringLiteral("accessed"), formatDate(details_.accessed));
    // A change of permissions follows the link, and a broken one leads nowhere. Without these rows
    // permissions_ stays null, which updateApply and apply both check for.
    if (!details_.isBrokenLink) {
        addField(form, tr("Owner:"), QStringLiteral("owner"), details_.owner);
        addField(form, tr("Group:"), QStringLiteral("group"), details_.group);
        form->addRow(tr("Permissions:"), buildPermissions());
    }
    buttons_ = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            Guarded([this] { apply(); }));
    // showPermissions already called this while buttons_ was still null, to no effect. This call
    // is the one that greys Apply out at the start.
    updateApply();
}

void PropertiesDialog::buildSeveral(QFormLayout* form) {
    setWindowTitle(tr("Properties of %1 items").arg(paths_.size()));
    addField(form, tr("Items:"), QStringLiteral("items"),
             tr("%1 items").arg(QLocale().toString(paths_.size())));
    // Items chosen in one list share a folder; say so when they do.
    const QByteArray folder = paths_.first().left(paths_.first().lastIndexOf('/'));
    bool oneFolder = true;
    for (const QByteArray& path : paths_)
        oneFolder = oneFolder && path.left(path.lastIndexOf('/')) == folder;
    // "/a" and "/b" both leave an empty folder text, shown as "/". "/x/a" and "/y/b" differ, and
    // the row is left out.
    if (oneFolder)
        addField(form, tr("Location:"), QStringLiteral("location"),
                 ShownText(folder.isEmpty() ? QByteArray("/") : folder));
    size_ = addField(form, tr("Size:"), QStringLiteral("size"), QString());
    contents_ = addField(form, tr("Contents:"), QStringLiteral("contents"), QString());
    // Close rejects the dialog, so nothing is applied. buttons_ has no Apply button here, and
    // updateApply returns early.
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Close, this);
    startCount(paths_);
}

QWidget* PropertiesDialog::buildPermissions() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString whoNames[3] = {QStringLiteral("user"), QStringLiteral("group"),
                                 QStringLiteral("other")};
    const QString whoLabels[3] = {tr("Owner"), tr("Group"), tr("Others")};
    const QString whatNames[3] = {QStringLiteral("read"), QStringLiteral("write"),
                                  QStringLiteral("execute")};
    const QString whatLabels[3] = {tr("&Read"), tr("&Write"), tr("E&xecute")};
    // Without the right to change them the boxes still show the mode but cannot be toggled, so
    // apply finds no difference to write.
    const bool mayChange = MayChangePermissions(details_.ownerId);
    for (int who = 0; who < 3; ++who) {
        grid->addWidget(new QLabel(whoLabels[who], box), who, 0);
        for (int what = 0; what < 3; ++what) {
            // Only the owner's row gets the mnemonics, so each key is taken once.
            auto* check = new QCheckBox(
                who == 0 ? whatLabels[what] : QString(whatLabels[what]).remove(u'&'), box);
            check->setObjectName(
                QStringLiteral("permission_%1_%2").arg(whoNames[who], whatNames[what]));
            check->setEnabled(mayChange);
            connect(check, &QCheckBox::toggled, this, &PropertiesDialog::updateApply);
            permissions_[who * 3 + what] = check;
            grid->addWidget(check, who, what + 1);
        }
    }
    showPermissions();
    return box;
}

// Takes details_.mode as the new baseline and sets the boxes to it. Signals are blocked meanwhile,
// as each toggle would otherwise run updateApply on half-set boxes; one call at the end does the
// work. All nine boxes must exist by then.
void PropertiesDialog::showPermissions() {
    shownMode_ = details_.mode;
    for (int i = 0; i < 9; ++i) {
        const QSignalBlocker quiet(permissions_[i]);
        permissions_[i]->setChecked(shownMode_ & PermissionBits[i]);
    }
    updateApply();
}

// Compares the boxes with shownMode_ instead of noting that something was clicked, so ticking a
// box and unticking it again disables Apply.
void PropertiesDialog::updateApply() {
    if (!buttons_ || !buttons_->button(QDialogButtonBox::Apply))
        return;
    bool changed = false;
    for (int i = 0; i < 9; ++i)
        if (permissions_[i] && permissions_[i]->isChecked() != bool(shownMode_ & PermissionBits[i]))
            changed = true;
    buttons_->button(QDialogButtonBox::Apply)->setEnabled(changed);
}

// Collects the boxes' state in chosen and the differences from shownMode_ in changed. With 0644
// shown and the owner's execute box ticked, chosen is 0744 and changed 0100. Since only changed
// bits are written, a bit that another program altered meanwhile is kept unless the user changed
// it too.
bool PropertiesDialog::apply() {
    // No boxes were built for several items or a broken link: nothing to write counts as success,
    // so OK can close the window.
    if (!permissions_[0])
        return true;
    quint32 chosen = 0, changed = 0;
    for (int i = 0; i < 9; ++i) {
        if (permissions_[i]->isChecked())
            chosen |= PermissionBits[i];
        if (permissions_[i]->isChecked() != bool(shownMode_ & PermissionBits[i]))
            changed |= PermissionBits[i];
    }
    if (!changed)
        return true;
    const int error = ChangePermissions(details_.path, chosen, changed);
    if (error != 0) {
        ShowErrorBox(tr("Unable to change the permissions of '%1': %2")
                         .arg(details_.name, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    // Show what the file system now holds.
    const ItemDetails now = ReadItemDetails(details_.path);
    // An item that vanished after the change has no mode to read, so the last one known stays.
    if (now.exists)
        details_.mode = now.mode;
    // Moves the baseline to the new mode, which disables Apply again.
    showPermissions();
    return true;
}

// OK, Cancel and closing the window all end up here, but only an accepted result writes the
// permissions. Returning without the base call is what keeps the dialog open.
void PropertiesDialog::done(int result) {
    if (result == QDialog::Accepted && !apply())
        return; // stay open, so the choice is not lost
    QDialog::done(result);
}

bool PropertiesDialog::isCounting() const {
    return counter_ && counter_->isRunning();
}

// The counter is a child of the dialog and goes with it, which stops the count. Signals are
// connected and zero totals shown before it starts, so the fields are never blank while the first
// figures are awaited.
void PropertiesDialog::startCount(const QList<QByteArray>& paths) {
    counter_ = new TreeCounter(this);
    connect(counter_, &TreeCounter::progressed, this,
            [this](const TreeTotals& totals) { showTotals(totals, false); });
    connect(counter_, &TreeCounter::finished, this, [this](const TreeTotals& totals) {
        // The final texts are set before countFinished, so a listener can read them from the
        // fields.
        showTotals(totals, true);
        emit countFinished();
    });
    showTotals(TreeTotals{}, false);
    counter_->start(paths);
}

void PropertiesDialog::showTotals(const TreeTotals& totals, bool final) {
    // A folder item counts itself; its contents are what it holds.
    const qint64 ownFolders = paths_.size() == 1 && details_.isFolder ? 1 : 0;
    QString sizeText = FormatTotalSize(totals.bytes);
    // A folder with two subfolders is counted as 3 folders and shown as 2. The zero totals shown
    // at the start would give -1, hence the lower bound.
    QString contents = countText(totals.files, qMax<qint64>(0, totals.folders - ownFolders));
    if (!final) {
        sizeText += tr(" (counting…)");
    } else if (totals.unreadable > 0) {
        contents +=
            totals.unreadable == 1
                ? tr("; 1 folder could not be read")
                : tr("; %1 folders could not be read").arg(QLocale().toString(totals.unreadable));
    }
    size_->setText(sizeText);
    contents_->setText(contents);
    // Totals grow as they are counted: grow with them, never shrink under the user.
    if (isVisible())
        resize(size().expandedTo(sizeHint()));
}
