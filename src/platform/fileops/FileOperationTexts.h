#pragma once

#include "FileOperationTypes.h"

#include <QString>
#include <QStringList>

// The words the file-operation windows show. Pure: no I/O.

// "Copying", "Moving", "Deleting", "Moving to the Trash", "Restoring".
QString OperationTitle(FileOperationKind kind);
// "1.5 MiB (1,572,864 bytes)": the short size and the exact one.
QString SizeText(qint64 bytes);
// "1.5 MiB": the short size only.
QString ShortSizeText(qint64 bytes);
// A date in the user's short format.
QString DateText(qint64 millisecondsSinceEpoch);
// "About 5 seconds left", "About 3 minutes left", ...; seconds < 0: "Working out the time left".
QString TimeLeftText(qint64 seconds);
// The name (last component) of a raw path, for display.
QString DisplayName(const QByteArray& path);
// The whole raw path, for display (bytes that are not UTF-8 shown as U+FFFD).
QString DisplayPath(const QByteArray& path);
// Why a typed name cannot name an item in a folder (empty, holds "/", is "." or ".."), or
// nothing when it can. Whether it is taken is for the caller to find out.
QString NameProblem(const QByteArray& name);
// "To: /path": where a copy or move puts what it copies.
QString DestinationText(const QByteArray& folder);
// "12.3 MiB/s".
QString SpeedText(double bytesPerSecond);

// The summary a job that did not simply succeed ends with: "Copying was cancelled", then
// what was done, what was skipped and what was not reached ("Copied 120 of 163 items.",
// "Skipped 3 items.", "Not done: 40 items, left as they were."), then the job's notes.
QString SummaryHeading(const FileOperationResult& result);
QStringList SummaryLines(const FileOperationResult& result);
// Why an item done in part is listed: "Partly copied; kept as it is".
QString PartlyDoneText(FileOperationKind kind);
