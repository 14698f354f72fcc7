#pragma once

#include <QByteArray>
#include <QString>

// Makes a new folder in folder under the first free name of "New Folder", "New Folder (2)"
// .. "New Folder (50)". mkdir never replaces anything: a name taken meanwhile by another
// program (EEXIST) only moves on to the next name.
struct NewFolderResult {
    QByteArray name; // the name made, or the name tried when it failed
    int error = 0;   // 0, or the errno of the failure (EEXIST when all fifty are taken)
};

// At most fifty mkdir calls, each of which waits on a file system that does not answer.
NewFolderResult MakeNewFolder(const QByteArray& folder);

// The warning text for a failed result: "Unable to create the folder '%2'", an empty line,
// then the system's text. "New Folder" stands for the name when all names were taken.
QString NewFolderFailureText(const NewFolderResult& result);
