/*
 * Sorts directory entries into numbered types and turns a number back into a shown name and an
 * icon. An entry is judged by its kind first, then by its extension, and an extension not seen
 * before goes through the mime database and is appended to types_, whose index is the number.
 * Types are never removed, so a number stays valid once given out. One mutex guards the type table
 * and its two hashes; the icon caches have none. A Resolver asks the shared table about an
 * extension only the first time it meets it.
 */
#include "FileTypes.h"

#include <QIconEngine>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QPainter>
#include <sys/stat.h>

namespace {

// The type comments of the mime database start in lower case ("plain text document").
QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Draws an icon with the symbolic-link emblem in its lower left corner.
class LinkIconEngine : public QIconEngine {
public:
    LinkIconEngine(QIcon base, QIcon emblem)
        : base_(std::move(base))
        , emblem_(std::move(emblem)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        base_.paint(painter, rect, Qt::AlignCenter, mode, state);
        // The emblem is a square of half the width, but at least 8 pixels. In a 32 by 32 rectangle
        // at 0,0 it covers rows 16 to 31; the + 1 below is there because QRect::bottom() is the
        // last row inside.
        const int side = qMax(8, rect.width() / 2);
        emblem_.paint(painter, QRect(rect.left(), rect.bottom() - side + 1, side, side),
                      Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap holds undefined pixels until it is filled.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new LinkIconEngine(base_, emblem_); }

private:
    QIcon base_;
    QIcon emblem_;
};

QIcon themeIcon(const QString& name, const QString& generic, bool folder) {
    QIcon icon;
    if (!name.isEmpty())
        icon = QIcon::fromTheme(name);
    if (icon.isNull() && !generic.isEmpty())
        icon = QIcon::fromTheme(generic);
    // The last resort may be missing from the theme too, so the result can still be null.
    if (icon.isNull())
        icon =
            QIcon::fromTheme(folder ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    return icon;
}

// Distinct extensions are few in real folders; past this many, new ones are plain files.
constexpr size_t kMostTypes = 20000;

const QMimeDatabase& mimeDatabase() {
    static const QMimeDatabase database; // thread-safe by Qt's word
    return database;
}

} // namespace

QByteArray TypeSuffix(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    // Covers no dot (-1), a leading dot (0) and a trailing one. Below, "a.tar.gz" has its last dot
    // at 5 and gives "tar.gz", while ".tar.gz" has it at 4 and gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    // A compressed tar is known by both extensions.
    if (dot >= 5 && name.at(dot - 4) == '.' && name.mid(dot - 3, 3).toLower() == "tar")
        return name.mid(dot - 3);
    return name.mid(dot + 1);
}

FileTypes& FileTypes::instance() {
    static FileTypes types;
    return types;
}

FileTypes::FileTypes() {
    const QMimeDatabase& db = mimeDatabase();
    const QMimeType folder = db.mimeTypeForName(QStringLiteral("inode/directory"));
    // The order of these calls must match the enum in the header, since each type's number is its
    // position.
    add({QStringLiteral("Folder"), folder.iconName(), QStringLiteral("folder"), true});
    add({QStringLiteral("File"), QStringLiteral("text-x-generic"), QStringLiteral("unknown")});
    const QMimeType program = db.mimeTypeForName(QStringLiteral("application/x-executable"));
    add({QStringLiteral("Program"), program.iconName(), program.genericIconName()});
    add({QStringLiteral("Broken link"), QStringLiteral("emblem-symbolic-link"),
         QStringLiteral("unknown")});
    add({QStringLiteral("Special file"), QStringLiteral("inode-x-generic"),
         QStringLiteral("unknown")});
}

// Once the constructor is done, callers must hold mutex_.
quint32 FileTypes::add(Type type) {
    types_.push_back(std::move(type));
    return quint32(types_.size() - 1);
}

quint32 FileTypes::typeOf(const DirectoryEntry& entry) {
    if (entry.isFolder)
        return Folder;
    if (entry.isBrokenLink)
        return BrokenLink;
    if (!S_ISREG(entry.mode))
        return Special;
    const QByteArray suffix = TypeSuffix(entry.name);
    // Any one execute bit makes a program, but only without an extension: "run" with mode 0755 is
    // a Program, "run.sh" goes by its suffix.
    if (suffix.isEmpty())
        return (entry.mode & 0111) ? Program : File;
    return typeOfSuffix(suffix);
}

quint32 FileTypes::typeOfSuffix(const QByteArray& suffix) {
    {
        QMutexLocker lock(&mutex_);
        const auto found = bySuffix_.constFind(suffix);
        if (found != bySuffix_.constEnd())
            return found.value();
        // Checked after the hash, so extensions already known keep their type when the table is
        // full.
        if (types_.size() >= kMostTypes)
            return File; // a folder of made-up extensions must not cost a lookup per name
    }
    // The lookup runs without the lock; two threads racing on one suffix agree anyway.
    const QMimeType mime = mimeDatabase().mimeTypeForFile(
        QStringLiteral("x.") + QString::fromUtf8(suffix), QMimeDatabase::MatchExtension);
    Type type;
    if (mime.isDefault()) {
        // Unknown to the database: name it by its extension, as a user would.
        type = {QString::fromUtf8(suffix).toUpper() + QStringLiteral(" file"),
                QStringLiteral("text-x-generic"), QStringLiteral("unknown")};
    } else {
        type = {capitalised(mime.comment()), mime.iconName(), mime.genericIconName()};
    }
    QMutexLocker lock(&mutex_);
    // Another thread may have added the suffix during the unlocked lookup; adding it again would
    // give one extension two numbers.
    const auto found = bySuffix_.constFind(suffix);
    if (found != bySuffix_.constEnd())
        return found.value();
    const quint32 number = add(std::move(type));
    bySuffix_.insert(suffix, number);
    return number;
}

quint32 FileTypes::typeNamed(const QString& name, const QString& iconName, bool folder) {
    // The null character keeps "ab" + "c" apart from "a" + "bc".
    const QString key = name + QChar(0) + iconName + QChar(folder ? u'1' : u'0');
    QMutexLocker lock(&mutex_);
    const auto found = byNameAndIcon_.constFind(key);
    if (found != byNameAndIcon_.constEnd())
        return found.value();
    const quint32 number = add(
        {name, iconName, folder ? QStringLiteral("folder") : QStringLiteral("unknown"), folder});
    byNameAndIcon_.insert(key, number);
    return number;
}

QString FileTypes::name(quint32 type) const {
    // The name is copied under the lock, because an add on another thread may move the vector's
    // elements.
    QMutexLocker lock(&mutex_);
    return type < types_.size() ? types_[type].name : QString();
}

QIcon FileTypes::icon(quint32 type, bool link) {
    std::vector<std::optional<QIcon>>& cache = link ? linkIcons_ : icons_;
    if (type < cache.size() && cache[type])
        return *cache[type];
    Type info;
    {
        QMutexLocker lock(&mutex_);
        // An unknown number returns before the cache is resized to fit it.
        if (type >= types_.size())
            return {};
        info = types_[type];
    }
    QIcon icon = themeIcon(info.iconName, info.genericIconName, info.folder);
    if (link) {
        const QIcon emblem = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
        // A broken link already has the emblem as its own icon.
        if (!emblem.isNull() && type != BrokenLink)
            icon = QIcon(new LinkIconEngine(icon, emblem));
    }
    if (cache.size() <= type)
        cache.resize(type + 1);
    cache[type] = icon;
    return icon;
}

quint32 FileTypes::Resolver::typeOf(const DirectoryEntry& entry) {
    if (entry.isFolder || entry.isBrokenLink || !S_ISREG(entry.mode))
        return FileTypes::instance().typeOf(entry);
    const QByteArray suffix = TypeSuffix(entry.name);
    if (suffix.isEmpty())
        return (entry.mode & 0111) ? Program : File;
    // Files of a folder often come in runs of one extension.
    if (suffix == lastSuffix_)
        return lastType_;
    auto found = bySuffix_.constFind(suffix);
    const quint32 type = found != bySuffix_.constEnd()
                             ? found.value()
                             : *bySuffix_.insert(suffix, FileTypes::instance().typeOf(entry));
    // lastSuffix_ starts empty but cannot match by mistake, as empty suffixes have returned above.
    lastSuffix_ = suffix;
    lastType_ = type;
    return type;
}
