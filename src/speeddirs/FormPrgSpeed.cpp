/*
 * Lays out the dialog at fixed pixel positions and carries data between its controls and the host.
 * The first show fills in the slots' names and the two panes' folders; OK writes the chosen slot,
 * sets its button's caption and has the host save and then load its settings. The combo box ties
 * the two together: its entry i is slot i + 1, kept at index i of the host's array. Cancel changes
 * nothing in the host.
 */
#include "FormPrgSpeed.h"

#include "SpeedDirHost.h"
#include "platform/application/ErrorBox.h"
#include "platform/shell/PathTests.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Well under the 255 characters setName() keeps, so a typed name is stored uncut.
constexpr int kNameMaxLength = 12;

// A pane's folder that does not answer is still its folder.
QString folderCaption(const QString& path) {
    const std::optional<PathKind> kind = ReadPathKind(QFile::encodeName(path));
    return !kind || *kind == PathKind::Folder ? path : QString();
}

} // namespace

TFormPrgSpeed::TFormPrgSpeed(SpeedDirHost& host, QWidget* parent)
    : QDialog(parent)
    , host_(host) {
    setObjectName(QStringLiteral("FormPrgSpeed"));
    setWindowTitle(QStringLiteral("KORVANE - Dyrafold - Speed Dir"));
    setFixedSize(429, 155);

    auto* group = new QGroupBox(tr("Speed Dir Button Association:"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(0, 0, 425, 121);

    auto* label1 = new QLabel(tr("Associate directories below with button : "), group);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(8, 16, 200, 17);

    DirName1 = new QCheckBox(group);
    DirName1->setObjectName(QStringLiteral("DirName1"));
    DirName1->setGeometry(8, 40, 409, 17);
    DirName1->setChecked(true);
    DirName1->setAccessibleName(tr("Folder of pane 1"));
    DirName2 = new QCheckBox(group);
    DirName2->setObjectName(QStringLiteral("DirName2"));
    DirName2->setGeometry(8, 64, 409, 17);
    DirName2->setChecked(true);
    DirName2->setAccessibleName(tr("Folder of pane 2"));

    auto* label2 = new QLabel(tr("Change Button Name :"), group);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(8, 92, 118, 17);
    EditButtonName = new QLineEdit(group);
    EditButtonName->setObjectName(QStringLiteral("EditButtonName"));
    EditButtonName->setGeometry(128, 88, 177, 21);
    EditButtonName->setMaxLength(kNameMaxLength);
    label2->setBuddy(EditButtonName);

    // Left empty here: FormActivate() adds the entries in slot order, which ButtOKClick() relies
    // on to find the slot.
    ComboBox1 = new QComboBox(group);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(210, 10, 199, 21);
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(20);
    ComboBox1->setAccessibleName(tr("Speed Dir button"));
    label1->setBuddy(ComboBox1);

    ButtOK = new QPushButton(tr("OK"), this);
    ButtOK->setObjectName(QStringLiteral("ButtOK"));
    ButtOK->setGeometry(272, 128, 75, 25);
    ButtOK->setDefault(true);
    ButtCancel = new QPushButton(tr("Cancel"), this);
    ButtCancel->setObjectName(QStringLiteral("ButtCancel"));
    ButtCancel->setGeometry(352, 128, 75, 25);

    setTabOrder(DirName1, DirName2);
    setTabOrder(DirName2, EditButtonName);
    setTabOrder(EditButtonName, ComboBox1);
    setTabOrder(ComboBox1, ButtOK);
    setTabOrder(ButtOK, ButtCancel);

    connect(ButtOK, &QPushButton::clicked, this, [this] {
        RunGuarded([this] { ButtOKClick(); });
        accept(); // OK closes the dialog also when the settings could not be written
    });
    connect(ButtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormPrgSpeed::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event, and a second FormActivate() would
    // append the five entries once more. The flag is set before the call, so a failed first run is
    // not repeated either.
    if (!activated_) {
        activated_ = true;
        RunGuarded([this] { FormActivate(); });
    }
}

void TFormPrgSpeed::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Escape with reject(), so the key must not reach it. Other keys do, which is
    // how Enter presses the default button.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // the editor closes only by its buttons and its close box
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormPrgSpeed::FormActivate() {
    const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    const SpeedDirs& stored = host_.speedDirs();
    for (int n = 1; n <= kSpeedDirCount; ++n) {
        const QString& name = stored[n - 1].Name;
        ComboBox1->addItem(folder, name.isEmpty() ? SpeedDirStartCaption(n) : name);
    }
    ComboBox1->setCurrentIndex(0);
    DirName1->setText(folderCaption(host_.paneFolderPath(1)));
    DirName2->setText(folderCaption(host_.paneFolderPath(2)));
}

void TFormPrgSpeed::ButtOKClick() {
    const int n = ComboBox1->currentIndex() + 1;
    // Without entries currentIndex() is -1 and n is 0: nothing is written, though the dialog still
    // closes.
    if (n < 1 || n > kSpeedDirCount)
        return;
    // A reference into the host's own array: the changes below hold at once, before anything is
    // saved.
    SpeedDirSlot& slot = host_.speedDirs()[n - 1];
    const QString typed = EditButtonName->text();

    // An empty edit keeps a name the slot already has; a slot never named gets its start caption,
    // "Speed Dir 3" for n = 3.
    if (!typed.isEmpty())
        slot.setName(typed);
    else if (slot.Name.isEmpty())
        slot.setName(SpeedDirStartCaption(n));

    if (typed.isEmpty())
        EditButtonName->setText(SpeedDirStartCaption(n));
    host_.setSpeedDirCaption(n, EditButtonName->text());

    // Both paths are replaced, so clearing a check box removes the folder stored for that pane.
    // The path is asked of the host again, not taken from the check box's text, which is empty
    // when the path proved to be no folder.
    slot.Path1 = DirName1->isChecked() ? host_.paneFolderPath(1) : QString();
    slot.Path2 = DirName2->isChecked() ? host_.paneFolderPath(2) : QString();

    host_.SaveSettings();
    host_.LoadSettings();
}
