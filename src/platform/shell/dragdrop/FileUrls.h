#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

class QMimeData;

// File URLs of raw path bytes, as drags and the clipboard carry them. Linux names need not
// be valid UTF-8, and QUrl::fromLocalFile / toLocalFile do not keep such bytes, so the
// bytes are percent-encoded and decoded here directly. Pure.

// "file://" followed by the path, every byte outside the unreserved set and "/" encoded.
QByteArray FileUrlOf(const QByteArray& path);

// The text/uri-list of the paths: one URL a line, each line ended by CRLF.
QByteArray UriListOf(const QList<QByteArray>& paths);

// The local paths a text/uri-list names, in order. Comment lines and empty lines are
// skipped; "file:///p", "file:/p", "file://localhost/p" and "file://<this host>/p" are local.
// None when the list names nothing, or anything that is not a local file (a web address, a
// file on another host): a drop of such things is not ours to take.
std::optional<QList<QByteArray>> LocalPathsOf(const QByteArray& uriList);

// Drag data for the paths: text/uri-list, and text/plain with the paths one a line (the raw
// bytes, so that a terminal gets the names as they are). Owned by the caller.
QMimeData* MakeFileDragData(const QList<QByteArray>& paths);

// The local paths dropped data names (its text/uri-list); none as LocalPathsOf says.
std::optional<QList<QByteArray>> DroppedLocalPaths(const QMimeData* data);
