/*
 * Turns the enums, counts, sizes, times and raw paths of a file operation into the text a user
 * reads. The functions keep no state between calls; wording goes through a local translation
 * lookup, and numbers, sizes and dates through the default QLocale. Small builders feed larger
 * ones: the operation's title becomes the subject of the summary heading, and the counted phrases
 * fill the time left and the summary lines. An abandoned result takes a separate path through the
 * summary, without counts.
 */
#include "FileOperationTexts.h"

#include "FileSystemCalls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

namespace {
// Free functions have no QObject::tr, so the context is named here; without a matching translation
// the source text itself comes back.
QString tr(const char* text) {
    return QCoreApplication::translate("FileOperation", text);
}

// "1 minute", "3 minutes": English needs no more, and no translator is installed.
QString counted(qint64 n, const char* one, const char* many) {
    // Only exactly 1 takes the singular, so 0 gives "0 items". The number goes in as text already
    // grouped by the locale.
    return (n == 1 ? tr(one) : tr(many)).arg(QLocale().toString(n));
}
} // namespace

QString OperationTitle(FileOperationKind kind) {
    switch (kind) {
    case FileOperationKind::Copy:
        return tr("Copying");
    case FileOperationKind::Move:
        return tr("Moving");
    case FileOperationKind::Delete:
        return tr("Deleting");
    case FileOperationKind::Trash:
        return tr("Moving to the Trash");
    case FileOperationKind::Restore:
        return tr("Restoring");
    }
    return {};
}

QString ShortSizeText(qint64 bytes) {
    return QLocale().formattedDataSize(bytes, 1);
}

QString SizeText(qint64 bytes) {
    // Below 1024 the short size would already be the exact count, so it is given once: 1023 is
    // "1,023 bytes", while 1024 gets both forms.
    if (bytes < 1024)
        return counted(bytes, "%1 byte", "%1 bytes");
    return tr("%1 (%2 bytes)").arg(ShortSizeText(bytes), QLocale().toString(bytes));
}

QString DateText(qint64 millisecondsSinceEpoch) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch),
                              QLocale::ShortFormat);
}

QString TimeLeftText(qint64 seconds) {
    // Negative is what secondsLeft() returns while no rate is known.
    if (seconds < 0)
        return tr("Working out the time left\u2026");
    // 0 is raised to 1, so the text never promises "0 seconds".
    if (seconds < 60)
        return counted(qMax<qint64>(seconds, 1), "About %1 second left", "About %1 seconds left");
    // Adding half a unit before the integer division rounds to the nearest minute: 89 gives 119 /
    // 60 = 1, 90 gives 120 / 60 = 2.
    if (seconds < 3600)
        return counted((seconds + 30) / 60, "About %1 minute left", "About %1 minutes left");
    return counted((seconds + 1800) / 3600, "About %1 hour left", "About %1 hours left");
}

QString DisplayName(const QByteArray& path) {
    // Cleaning first drops a trailing slash, so "/a/b/" shows "b" and not nothing. "/" has no last
    // component and is shown whole.
    const QByteArray name = BaseName(CleanPath(path));
    return QString::fromUtf8(name.isEmpty() ? path : name);
}

QString DisplayPath(const QByteArray& path) {
    // For display only: replaced bytes cannot be recovered, so the result must not be turned back
    // into a path.
    return QString::fromUtf8(path);
}

QString NameProblem(const QByteArray& name) {
    if (name.isEmpty())
        return tr("Type a new name.");
    // A NUL would end the C string handed to the system calls and cut the name short.
    if (name.contains('/') || name.contains('\0') || name == "." || name == "..")
        return tr("\u201c%1\u201d cannot be a name: a name holds no \u201c/\u201d and is not "
                  "\u201c.\u201d or \u201c..\u201d.")
            .arg(QString::fromUtf8(name));
    return {};
}

QString DestinationText(const QByteArray& folder) {
    return tr("To: %1").arg(DisplayPath(folder));
}

QString SpeedText(double bytesPerSecond) {
    return tr("%1/s").arg(ShortSizeText(qint64(bytesPerSecond)));
}

QString SummaryHeading(const FileOperationResult& result) {
    return result.cancelled
               ? tr("%1 was cancelled").arg(OperationTitle(result.kind))
               : tr("%1 has ended: not everything was done").arg(OperationTitle(result.kind));
}

QStringList SummaryLines(const FileOperationResult& result) {
    if (result.abandoned) {
        const bool writes = result.kind == FileOperationKind::Copy ||
                            result.kind == FileOperationKind::Move ||
                            result.kind == FileOperationKind::Restore;
        QStringList lines{
            tr("It did not stop in time: a file system it was using is not answering, or is very "
               "slow."),
            writes ? tr("It was left to end on its own and changes nothing more; what it was "
                        "writing is removed as soon as that file system answers.")
                   : tr("It was left to end on its own and changes nothing more.")};
        // A source is removed only once its copy is safe, so a worker stopped between the two
        // steps leaves both.
        if (result.kind == FileOperationKind::Move)
            lines << tr("Items it had copied but not yet removed from where they were are now "
                        "in both places.");
        return lines;
    }
    // Holds the noun as well, so the sentences below add none: "120 of 163 items".
    const QString of = counted(result.itemsTotal, "%1 item", "%1 items");
    const QString done = QLocale().toString(result.itemsDone);
    QStringList lines;
    switch (result.kind) {
    case FileOperationKind::Copy:
        lines << tr("Copied %1 of %2.").arg(done, of);
        break;
    case FileOperationKind::Move:
        lines << tr("Moved %1 of %2.").arg(done, of);
        break;
    case FileOperationKind::Delete:
        lines << tr("Deleted %1 of %2.").arg(done, of);
        break;
    case FileOperationKind::Trash:
        lines << tr("Moved %1 of %2 to the Trash.").arg(done, of);
        break;
    case FileOperationKind::Restore:
        lines << tr("Restored %1 of %2.").arg(done, of);
        break;
    }
    if (result.itemsPassedOver > 0)
        lines << tr("Skipped %1.").arg(counted(result.itemsPassedOver, "%1 item", "%1 items"));
    // What remains after done and passed over, never below zero: 163 - 120 - 3 = 40.
    if (result.itemsNotDone() > 0)
        lines << tr("Not done: %1, left as they were.")
                     .arg(counted(result.itemsNotDone(), "%1 item", "%1 items"));
    return lines + result.notes;
}

QString PartlyDoneText(FileOperationKind kind) {
    switch (kind) {
    case FileOperationKind::Copy:
        return tr("Partly copied; kept as it is");
    case FileOperationKind::Move:
        return tr("Partly moved; kept as it is, the rest is still where it was");
    case FileOperationKind::Delete:
    case FileOperationKind::Trash:
        return tr("Partly deleted; what is left of it is kept");
    case FileOperationKind::Restore:
        return tr("Partly restored; kept as it is");
    }
    return {};
}
