#pragma once

#include "StoreFile.h"

#include <QList>
#include <QString>
#include <utility>

// The current user's settings, standing for the registry's HKEY_CURRENT_USER, with the class
// library's registry object's operations and error texts. Backed by the REGEDIT4 text file of
// StoreFile (see there for how files are shared, written and kept safe).
//
// Key names are backslash-separated ("Software\Korvane\Dyrafold"). A name starting with "\"
// is taken from the root; any other from the open key, or from the root when none is open.
// Key and value names compare without regard to letter case and keep the case first written.
// "" names a key's default value. Texts and names end at their first zero character, as they
// do in the registry.
//
// Costs: a read is one stat of the file, plus a re-read when another object or process has
// changed it. A write (OpenKey creating a key, CreateKey, DeleteKey, Write*) rewrites the
// file and waits for it to reach the disk: milliseconds. A write that changes nothing is not
// written. All calls block and run on the calling thread; one object serves one thread.
class TRegistry {
public:
    TRegistry(); // the user's store, UserStorePath()
    explicit TRegistry(const QString& storeFile);

    QString FileName() const { return file_.path(); }

    // Opens the key for reading and writing. A missing key is created when canCreate is true,
    // else OpenKey returns false. On failure the key open before stays open.
    bool OpenKey(const QString& key, bool canCreate);
    // Opens an existing key; writes to it then fail.
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    bool HasCurrentKey() const { return hasKey_; }
    // The open key's path from the root, as the store spells it; "" when none is open.
    QString CurrentPath() const { return current_; }

    // Creates the key and its missing parents; the open key does not change. Raises
    // Failure("Failed to create key <key>") when it cannot.
    bool CreateKey(const QString& key);
    // Removes the key with all its subkeys and creates it again holding just these text
    // values, in their order, in one write: other objects and processes see the old key or
    // the new one, never a part, and cannot remove it halfway. Nothing is written when the key
    // holds just these already. The open key does not change. Raises Failure("Failed to
    // create key <key>") when it cannot.
    void RewriteKey(const QString& key, const QList<std::pair<QString, QString>>& texts);
    bool KeyExists(const QString& key) const;
    // Removes the key with all its subkeys. False when it does not exist or cannot be removed.
    bool DeleteKey(const QString& key);

    // Values of the open key. With no open key (or one removed meanwhile), no value exists.
    bool ValueExists(const QString& name) const;
    // A missing value reads as "". Raises Failure("Invalid data type for '<name>'") for a
    // value that is not text.
    QString ReadString(const QString& name) const;
    // Raises Failure("Invalid data type for '<name>'") for a value that is not a number and
    // Failure("Failed to get data for '<name>'") for a missing one.
    qint32 ReadInteger(const QString& name) const;
    // On disk when they return. Raise Failure("Failed to set data for '<name>'") when no key
    // is open, the key is read-only or was removed, or the file cannot be written; the file
    // then stays as it was.
    //
    // Where the file cannot be written (a read-only or full disk, a folder in its place),
    // the writes raise StoreWriteFailure instead, its text followed by the file's path and
    // the system's words: "Failed to set data for 'X': <path>: Read-only file system".
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, qint32 value);

private:
    QString resolve(const QString& key) const;
    const RegistryValue* find(const QString& name) const;
    void write(const QString& name, const RegistryValue& value);
    bool apply(const StoreFile::Editor& edit, StoreFile::Problem* problem = nullptr);
    // As apply; raises failed when the edit refused, StoreWriteFailure when the disk did.
    void applyOrRaise(const QString& failed, const StoreFile::Editor& edit);

    mutable StoreFile file_;
    bool hasKey_ = false;
    bool readOnly_ = false;
    QString current_;
};
