#pragma once

#include "ShellVerbs.h"

// The verbs' work, one function per verb, for the verb table. Each is called only for a
// subject that offers its verb.

VerbResult RunCut(const VerbSubject& subject, const VerbHost& host);
VerbResult RunCopy(const VerbSubject& subject, const VerbHost& host);
// Copies or moves the clipboard's files into the subject's folder; Refused when the
// clipboard holds no files. Raises Failure when the program holding it does not answer.
VerbResult RunPaste(const VerbSubject& subject, const VerbHost& host);

// Entries: to the Trash after a confirmation. Trashed items: for good, after one.
VerbResult RunDelete(const VerbSubject& subject, const VerbHost& host);
VerbResult RunDeleteForGood(const VerbSubject& subject, const VerbHost& host);
VerbResult RunRestore(const VerbSubject& subject, const VerbHost& host);

VerbResult RunProperties(const VerbSubject& subject, const VerbHost& host);
VerbResult RunFind(const VerbSubject& subject, const VerbHost& host);
