/*
 * Keeps one table that pairs each verb with a test of the subject and a function to run. Lookup,
 * the question whether a verb is offered and running it all go through that table. RunShellVerb
 * applies the test before it calls the function, so the functions rely on what the test ensures,
 * such as a subject that is not empty. Open and rename do no work of their own but call back into
 * the host.
 */
#include "ShellVerbs.h"

#include "VerbActions.h"

#include <algorithm>

namespace {

using Kind = VerbItem::Kind;

// An empty subject fails here, as all_of alone would be true for it. Tests built on this one
// therefore also promise a first item.
bool all(const VerbSubject& subject, bool (*test)(const VerbItem&)) {
    return !subject.isEmpty() && std::all_of(subject.items.begin(), subject.items.end(), test);
}

bool isEntry(const VerbItem& item) {
    return item.kind == Kind::Entry;
}

bool hasPath(const VerbItem& item) {
    return item.location.isFileSystem();
}

// A folder the verb is for, with a file-system path: it can take files and be searched.
bool isPathFolder(const VerbSubject& subject) {
    // The size is tested before first() is called, which needs an item.
    return subject.isFolder && subject.items.size() == 1 && hasPath(subject.items.first());
}

// Asks only for a location, not a file-system path, so places without a path can be opened too.
bool offersOpen(const VerbSubject& subject) {
    return all(subject, [](const VerbItem& item) { return !item.location.isNull(); });
}

bool offersEntries(const VerbSubject& subject) {
    return all(subject, isEntry);
}

// Entries or trashed items, but no mix: the delete verbs judge the whole subject by its first
// item.
bool offersDelete(const VerbSubject& subject) {
    return all(subject, isEntry) ||
           all(subject, [](const VerbItem& item) { return item.kind == Kind::Trashed; });
}

bool offersRestore(const VerbSubject& subject) {
    return all(subject, [](const VerbItem& item) { return item.kind == Kind::Trashed; });
}

bool offersRename(const VerbSubject& subject) {
    return subject.items.size() == 1 && subject.items.first().renamable &&
           isEntry(subject.items.first());
}

// Looks at the path and not the kind, so whatever has a file-system path qualifies.
bool offersProperties(const VerbSubject& subject) {
    return all(subject, hasPath);
}

VerbResult runOpen(const VerbSubject& subject, const VerbHost& host) {
    const VerbItem& first = subject.items.first();
    // Only a single folder is opened in the pane. Several selected items go to openFiles even when
    // folders are among them; it takes no arguments, so the host must know its own selection.
    if (subject.isFolder || (subject.items.size() == 1 && first.folder)) {
        if (host.openFolder)
            host.openFolder(first.location);
    } else if (host.openFiles) {
        host.openFiles();
    }
    return {};
}

// The subject is not used: the host knows which name to edit. Without a callback nothing happens,
// and the result is still Done.
VerbResult runRename(const VerbSubject&, const VerbHost& host) {
    if (host.editName)
        host.editName();
    return {};
}

} // namespace

const QList<VerbEntry>& ShellVerbTable() {
    // Built on the first call rather than at program start, because the standard keys are looked
    // up through the running GUI platform. The menu texts are only marked for translation here;
    // whoever shows them must translate them in the context "ShellVerbs".
    static const QList<VerbEntry> table = {
        {"open", QT_TRANSLATE_NOOP("ShellVerbs", "&Open"), {}, offersOpen, runOpen},
        {"restore", QT_TRANSLATE_NOOP("ShellVerbs", "&Restore"), {}, offersRestore, RunRestore},
        {"cut", QT_TRANSLATE_NOOP("ShellVerbs", "Cu&t"), QKeySequence(QKeySequence::Cut),
         offersEntries, RunCut},
        {"copy", QT_TRANSLATE_NOOP("ShellVerbs", "&Copy"), QKeySequence(QKeySequence::Copy),
         offersEntries, RunCopy},
        {"paste", QT_TRANSLATE_NOOP("ShellVerbs", "&Paste"), QKeySequence(QKeySequence::Paste),
         isPathFolder, RunPaste},
        {"delete", QT_TRANSLATE_NOOP("ShellVerbs", "&Delete"), QKeySequence(Qt::Key_Delete),
         offersDelete, RunDelete},
        {"deleteforgood", QT_TRANSLATE_NOOP("ShellVerbs", "Delete for &Good"),
         QKeySequence(Qt::SHIFT | Qt::Key_Delete), offersDelete, RunDeleteForGood},
        {"rename", QT_TRANSLATE_NOOP("ShellVerbs", "Rena&me"), QKeySequence(Qt::Key_F2),
         offersRename, runRename},
        {"find", QT_TRANSLATE_NOOP("ShellVerbs", "&Find..."), {}, isPathFolder, RunFind},
        {"properties",
         QT_TRANSLATE_NOOP("ShellVerbs", "P&roperties"),
         {},
         offersProperties,
         RunProperties},
    };
    return table;
}

// The pointer leads into the static table: it stays valid for the life of the program and is not
// the caller's to delete.
const VerbEntry* FindShellVerb(const QString& verb) {
    for (const VerbEntry& entry : ShellVerbTable())
        if (verb.compare(QLatin1String(entry.verb), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

bool IsVerbOffered(const QString& verb, const VerbSubject& subject) {
    const VerbEntry* entry = FindShellVerb(verb);
    // An unknown verb counts as not offered.
    return entry && entry->offered(subject);
}

VerbResult RunShellVerb(const QString& verb, const VerbSubject& subject, const VerbHost& host) {
    const VerbEntry* entry = FindShellVerb(verb);
    // Tested here whatever the caller has checked, as the subject may differ from the one a menu
    // was built for.
    if (!entry || !entry->offered(subject))
        return {VerbResult::Outcome::NotOffered, {}};
    return entry->run(subject, host);
}
