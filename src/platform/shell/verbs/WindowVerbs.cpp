/*
 * Opens the properties and find windows for a subject and returns a default result at once.
 */
#include "VerbActions.h"
#include "platform/shell/find/FindWindow.h"
#include "platform/shell/properties/PropertiesWindow.h"

VerbResult RunProperties(const VerbSubject& subject, const VerbHost& host) {
    ShowPropertiesWindow(host.owner, subject.paths());
    return {};
}

VerbResult RunFind(const VerbSubject& subject, const VerbHost& host) {
    // Needs at least one item. openFolder is copied so that the callback does not depend on host's
    // lifetime.
    ShowFindWindow(host.owner, subject.items.first().location.path(),
                   [openFolder = host.openFolder](const QByteArray& folder) {
                       if (openFolder)
                           openFolder(ShellLocation::fileSystem(folder));
                   });
    return {};
}
