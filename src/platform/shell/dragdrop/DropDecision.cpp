/*
 * Turns the facts about the dragged files and the target folder into one action with the paths it
 * applies to, or a reason for refusal. DecideDrop first rejects impossible drops, then picks the
 * action from the keys or the file systems, and filters the sources last, since which of them are
 * left out depends on the action. It keeps no state and makes no system calls.
 */
#include "DropDecision.h"

namespace {

DropDecision refused(DropRefusal why) {
    return {DropAction::None, {}, why};
}

bool offers(Qt::DropActions offered, DropAction action) {
    return offered.testFlag(ToQtDropAction(action));
}

// One source that is unread, on another device or not removable makes copying the preferred action
// for the whole drop. An empty list would give true, but DecideDrop has refused it before.
bool movesByDefault(const QList<DropSource>& sources, const FileIdentity& target) {
    for (const DropSource& source : sources)
        if (!source.identity || source.identity->device != target.device || !source.removable)
            return false;
    return true;
}

} // namespace

DropDecision DecideDrop(const QList<DropSource>& sources, const DropTarget& target,
                        Qt::KeyboardModifiers modifiers, Qt::DropActions offered) {
    if (target.chain.isEmpty())
        return refused(DropRefusal::NoTarget);
    if (sources.isEmpty())
        return refused(DropRefusal::NoSources);
    const FileIdentity& folder = target.chain.first();
    for (const DropSource& source : sources) {
        if (!source.identity)
            continue;
        // With the target /a/b the chain holds the identities of /a/b, /a and /: dragging /a/b
        // finds 0, dragging /a finds 1, and an unrelated file finds -1 and passes.
        const qsizetype at = target.chain.indexOf(*source.identity);
        if (at == 0)
            return refused(DropRefusal::OntoItself);
        if (at > 0)
            return refused(DropRefusal::IntoOwnSubfolder);
    }

    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    DropAction action = DropAction::None;
    if (control || shift) {
        action = control && shift ? DropAction::Link
                 : control        ? DropAction::Copy
                                  : DropAction::Move;
        // Held keys are binding: there is no fallback to another action as there is without them.
        if (!offers(offered, action))
            return refused(DropRefusal::ActionNotOffered);
    } else {
        const DropAction preferred =
            movesByDefault(sources, folder) ? DropAction::Move : DropAction::Copy;
        const DropAction other =
            preferred == DropAction::Move ? DropAction::Copy : DropAction::Move;
        action = offers(offered, preferred) ? preferred
                 : offers(offered, other)   ? other
                                            : DropAction::None;
        if (action == DropAction::None)
            return refused(DropRefusal::ActionNotOffered);
    }

    DropDecision decision{action, {}, DropRefusal::None};
    for (const DropSource& source : sources) {
        // Moving /a/x and /b/y into /b keeps only /a/x; a copy or link keeps both.
        if (action == DropAction::Move && source.folder && *source.folder == folder)
            continue; // already where it would go
        decision.sources.append(source.path);
    }
    if (decision.sources.isEmpty())
        return refused(DropRefusal::AlreadyThere);
    return decision;
}

Qt::DropAction ToQtDropAction(DropAction action) {
    switch (action) {
    case DropAction::Copy:
        return Qt::CopyAction;
    case DropAction::Move:
        return Qt::MoveAction;
    case DropAction::Link:
        return Qt::LinkAction;
    case DropAction::None:
        break;
    }
    return Qt::IgnoreAction;
}
