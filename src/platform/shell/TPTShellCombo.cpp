/*
 * Fills a drop-down with Desktop, its fixed places and the path down to the folder shown.
 * showFolder takes that path from NamespaceRoute and adds rows through addEntry, which stores each
 * row's level for LevelDelegate and its location in a list parallel to the rows. When the user
 * picks a row, the index is turned back into a location and sent out as folderChosen.
 */
#include "TPTShellCombo.h"

#include "NamespacePlaces.h"
#include "NamespaceRoute.h"
#include "VirtualFolders.h"

#include <QStyledItemDelegate>

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndentPerLevel = 10;

// Indents the drop-down's rows by their level; the closed box shows its entry unindented.
class LevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Moves only the left edge: a row at level 2 starts 20 pixels in and keeps its right edge.
        indented.rect.adjust(index.data(kLevelRole).toInt() * kIndentPerLevel, 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds the same indent that paint takes away, so deep rows keep room for their text.
        size.rwidth() += index.data(kLevelRole).toInt() * kIndentPerLevel;
        return size;
    }
};

QString iconNameOf(const ShellLocation& location) {
    switch (location.kind()) {
    case ShellLocation::Kind::Desktop:
        return QStringLiteral("user-desktop");
    case ShellLocation::Kind::Computer:
        return QStringLiteral("computer");
    case ShellLocation::Kind::Trash:
        return QStringLiteral("user-trash");
    case ShellLocation::Kind::None:
    case ShellLocation::Kind::FileSystem:
        break;
    }
    // Tested before home, so a home folder of "/" gets the drive icon.
    if (location.path() == "/")
        return QStringLiteral("drive-harddisk");
    if (location.path() == HomeFolder())
        return QStringLiteral("user-home");
    return QStringLiteral("folder");
}

} // namespace

TPTShellCombo::TPTShellCombo(QWidget* parent)
    : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(16);
    setItemDelegate(new LevelDelegate(this));
    // activated comes from a choice by the user, not from setCurrentIndex, so showing a folder
    // does not report it as chosen.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const ShellLocation chosen = locationAt(index);
        if (!chosen.isNull())
            emit folderChosen(chosen);
    });
}

// Appends the row and its location together; locationAt relies on both having the same index.
void TPTShellCombo::addEntry(const ShellLocation& location, const QString& iconName, int level) {
    addItem(QIcon::fromTheme(iconName), ShellDisplayName(location));
    setItemData(count() - 1, level, kLevelRole);
    if (location.isFileSystem())
        setItemData(count() - 1, location.displayPath(), Qt::ToolTipRole);
    locations_ << location;
}

void TPTShellCombo::showFolder(const ShellLocation& folder) {
    const QList<ShellLocation> route = NamespaceRoute(folder);
    const ShellLocation home = ShellLocation::fileSystem(HomeFolder());
    // Desktop's own places, each followed by the part of the route below it.
    QList<ShellLocation> places{ShellLocation::computer(), home, ShellLocation::trash()};
    if (home.path() == "/")
        places.removeAt(1); // a home of "/" is the root, already under Computer

    // Keeps the combo's signals back while the rows are cleared and rebuilt, so listeners do not
    // see passing indexes.
    const QSignalBlocker blocker(this);
    clear();
    locations_.clear();
    shown_ = folder;
    int current = -1;
    addEntry(ShellLocation::desktop(), iconNameOf(ShellLocation::desktop()), 0);
    if (folder == ShellLocation::desktop())
        current = 0;
    for (const ShellLocation& place : places) {
        addEntry(place, iconNameOf(place), 1);
        // route[0] is Desktop and route[1] the place the path runs through, so only that place
        // gets rows below it. For $HOME/Music the rows are Desktop, Computer, home, Music at level
        // 2 and Trash, and Music becomes current at index 3.
        if (route.size() < 2 || route[1] != place)
            continue;
        for (int level = 2; level < route.size(); ++level)
            addEntry(route[level], iconNameOf(route[level]), level);
    }
    // A folder without a row, such as the null location, gives -1, which leaves no entry selected.
    if (current < 0)
        current = int(locations_.lastIndexOf(folder));
    setCurrentIndex(current);
}

ShellLocation TPTShellCombo::locationAt(int index) const {
    // An index outside the list gives the null location, which the activated handler ignores.
    return index >= 0 && index < locations_.size() ? locations_[index] : ShellLocation();
}

int TPTShellCombo::levelAt(int index) const {
    // An index without a row yields 0, the same as Desktop's level.
    return itemData(index, kLevelRole).toInt();
}
