/*
 * Fills a context menu with verb actions. AddVerbActions walks the verb names in order, looks each
 * one up in the verb table, and drops those without an entry or not offered for the subject. The
 * rest become actions that share one path: a trigger queues a zero timer, and the timer calls the
 * caller's run with the verb name.
 */
#include "VerbMenu.h"

#include "ShellClipboard.h"
#include "ShellVerbs.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

const QStringList kItemMenuVerbs = {"open",   "",       "cut", "copy",      "",
                                    "delete", "rename", "",    "properties"};
const QStringList kTrashedMenuVerbs = {"restore", "", "deleteforgood", "", "properties"};
const QStringList kFolderMenuVerbs = {"open", "",       "cut",    "copy", "paste",
                                      "",     "delete", "rename", "find", "properties"};

int AddVerbActions(QMenu* menu, const QStringList& verbs, const VerbSubject& subject,
                   const std::function<void(const QString& verb)>& run) {
    int added = 0;
    bool separate = false;
    for (const QString& verb : verbs) {
        if (verb.isEmpty()) {
            // Only noted here and drawn before the next verb that is added, so a group that drops
            // out entirely leaves no leading, doubled or trailing line.
            separate = added > 0;
            continue;
        }
        const VerbEntry* entry = FindShellVerb(verb);
        if (!entry || !entry->offered(subject))
            continue;
        if (separate)
            menu->addSeparator();
        separate = false;
        QAction* action =
            menu->addAction(QCoreApplication::translate("ShellVerbs", entry->menuText));
        action->setObjectName(verb);
        // Shown only: the keys themselves are the widgets' own.
        action->setShortcut(entry->keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        if (verb == QLatin1String("open"))
            menu->setDefaultAction(action);
        if (verb == QLatin1String("paste")) {
            // An owner that does not answer gets its say when Paste is chosen.
            const ClipboardOffer offer = ShellClipboard::instance().offer();
            action->setEnabled(offer.files || !offer.answered);
        }
        // Run from the event loop, with the menu closed: a verb may ask a question.
        QObject* context = menu->parent() ? menu->parent() : QCoreApplication::instance();
        // context bounds both the connection and the timer: once it is destroyed, a queued verb no
        // longer runs.
        QObject::connect(action, &QAction::triggered, context, [run, verb, context] {
            QTimer::singleShot(0, context, [run, verb] { run(verb); });
        });
        ++added;
    }
    return added;
}
