#pragma once

#include <QString>

// The texts the preview works out from a file's path. Pure functions; O(length of the path).

// The path's extension, upper-cased (ASCII letters only), leading dot included: the text from
// the last "." to the end, provided no "/" follows that "."; empty when there is none.
QString UpperCaseExtension(const QString& path);

// Whether the extension is one of the seven the preview shows: ".JPG", ".JPEG", ".GIF",
// ".BMP", ".PCX", ".TIF", ".PNG", compared exactly (so ".TIFF" and ".JPE" are not).
bool IsPreviewExtension(const QString& path);

// The folder's path and an item's name joined by "/", with no second "/" after the root.
QString JoinFolderAndName(const QString& folder, const QString& name);

// The file's name as the name line and the image window's hint show it: the part of the path
// after its last "/", at most 255 characters.
QString ShownFileName(const QString& path);
