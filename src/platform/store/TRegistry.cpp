/*
 * Offers registry-like keys and values on top of StoreFile. resolve() turns a key argument into a
 * path from the root; reads look it up in file_.document(), while changes go as an edit through
 * apply(), which returns false on failure, or applyOrRaise(), which throws. The open key is held
 * as a path, not a pointer, so each access finds it anew and notices its removal by another
 * process. An edit may run twice, so the variables it captures hold the result of the last run.
 */
#include "TRegistry.h"

#include "platform/errors/Failure.h"

namespace {

// The registry keeps names and texts as zero-terminated strings.
QString UpToZero(const QString& text) {
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

[[noreturn]] void InvalidType(const QString& name) {
    throw Failure(QStringLiteral("Invalid data type for '%1'").arg(name));
}

// dword stays 0, so that RegistryKey::setValue, which compares kind, text and dword, sees an equal
// text as unchanged.
RegistryValue Text(const QString& name, const QString& text) {
    RegistryValue value;
    value.name = UpToZero(name);
    value.kind = RegistryValue::Kind::String;
    value.text = UpToZero(text);
    return value;
}

// Order counts. A name that differs only in letter case is still the same name, while texts must
// match exactly.
bool SameTexts(const RegistryKey& key, const QList<RegistryValue>& texts) {
    const QList<RegistryValue>& values = key.values();
    if (values.size() != texts.size())
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i].kind != RegistryValue::Kind::String ||
            values[i].name.compare(texts[i].name, Qt::CaseInsensitive) != 0 ||
            values[i].text != texts[i].text)
            return false;
    return true;
}

} // namespace

TRegistry::TRegistry()
    : TRegistry(UserStorePath()) {}

TRegistry::TRegistry(const QString& storeFile)
    : file_(storeFile) {}

// With "Software\Korvane" open, "Dyrafold" gives "Software\Korvane\Dyrafold", "\Dyrafold" gives
// "Dyrafold", and "" gives the open key itself. With no key open, "" gives the root. Splitting and
// joining again drops empty components, so callers can test for the root with isEmpty().
QString TRegistry::resolve(const QString& key) const {
    QString path = key;
    if (!key.startsWith(QLatin1Char('\\')) && hasKey_ && !current_.isEmpty())
        path = current_ + QLatin1Char('\\') + key;
    return RegistryDocument::components(UpToZero(path)).join(QLatin1Char('\\'));
}

bool TRegistry::apply(const StoreFile::Editor& edit, StoreFile::Problem* problem) {
    StoreFile::Problem reason;
    if (!problem)
        problem = &reason;
    const bool ok = file_.update(edit, problem);
    // A refusal has no cause and is left to the caller; only file failures are logged.
    if (!ok && !problem->cause.isEmpty())
        qWarning("Settings store %s: %s", qPrintable(file_.path()), qPrintable(problem->text()));
    return ok;
}

void TRegistry::applyOrRaise(const QString& failed, const StoreFile::Editor& edit) {
    StoreFile::Problem problem;
    if (apply(edit, &problem))
        return;
    if (problem.cause.isEmpty())
        throw Failure(failed);
    // The designed text, then the file and the system's words for what refused.
    throw StoreWriteFailure(QStringLiteral("%1: %2: %3").arg(failed, file_.path(), problem.cause));
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = resolve(key);
    if (const RegistryKey* existing = file_.document().key(path)) {
        // Copied at once, because the key belongs to the cached document, which the next
        // document() or update() may replace.
        current_ = existing->path();
    } else {
        if (!canCreate)
            return false;
        QString spelled;
        const bool ok = apply([&](RegistryDocument& document) {
            bool created = false;
            const RegistryKey* made = document.createKey(path, &created);
            if (!made)
                return StoreFile::Edit::Refused;
            spelled = made->path();
            // Unchanged is a success too: another process may have created the key before the lock
            // was taken, and it is then opened under the spelling found there.
            return created ? StoreFile::Edit::Changed : StoreFile::Edit::Unchanged;
        });
        if (!ok)
            return false;
        current_ = spelled;
    }
    // Reached only on success, so a failed open keeps the former key together with its read-only
    // state.
    hasKey_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears the flag.
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey() {
    hasKey_ = false;
    readOnly_ = false;
    current_.clear();
}

bool TRegistry::CreateKey(const QString& key) {
    const QString path = resolve(key);
    applyOrRaise(QStringLiteral("Failed to create key %1").arg(key),
                 [&](RegistryDocument& document) {
                     bool created = false;
                     if (!document.createKey(path, &created))
                         return StoreFile::Edit::Refused;
                     return created ? StoreFile::Edit::Changed : StoreFile::Edit::Unchanged;
                 });
    return true;
}

void TRegistry::RewriteKey(const QString& key, const QList<std::pair<QString, QString>>& texts) {
    const QString path = resolve(key);
    const QString failed = QStringLiteral("Failed to create key %1").arg(key);
    // deleteKey refuses the root, so the root cannot be replaced either. An empty key passes while
    // a key below the root is open, as it then resolves to that key.
    if (path.isEmpty())
        throw Failure(failed);
    QList<RegistryValue> values;
    for (const auto& [name, text] : texts)
        values << Text(name, text);
    applyOrRaise(failed, [&](RegistryDocument& document) {
        const RegistryKey* old = document.key(path);
        // Subkeys alone are reason enough to rewrite, since the new key has none.
        if (old && !document.hasSubkeys(path) && SameTexts(*old, values))
            return StoreFile::Edit::Unchanged;
        // Deleting first drops the old values and subkeys and lets the key take the spelling given
        // now. If createKey then refuses, nothing is lost: update() drops the copy that the edit
        // worked on.
        document.deleteKey(path);
        RegistryKey* made = document.createKey(path);
        if (!made)
            return StoreFile::Edit::Refused;
        // For a name given twice, the later text wins, at the place of the first.
        for (const RegistryValue& value : values)
            made->setValue(value);
        return StoreFile::Edit::Changed;
    });
}

bool TRegistry::KeyExists(const QString& key) const {
    return file_.document().keyExists(resolve(key));
}

bool TRegistry::DeleteKey(const QString& key) {
    const QString path = resolve(key);
    // Also protects the root from an empty key when none is open; with a key open below the root,
    // "" deletes that key.
    if (path.isEmpty())
        return false;
    bool existed = false;
    const bool ok = apply([&](RegistryDocument& document) {
        existed = document.deleteKey(path);
        return existed ? StoreFile::Edit::Changed : StoreFile::Edit::Unchanged;
    });
    return ok && existed;
}

// The result points into the cached document and holds only until the next document() or update()
// on file_, so callers use it at once.
const RegistryValue* TRegistry::find(const QString& name) const {
    if (!hasKey_)
        return nullptr;
    const RegistryKey* key = file_.document().key(current_);
    return key ? key->value(UpToZero(name)) : nullptr;
}

bool TRegistry::ValueExists(const QString& name) const {
    return find(name) != nullptr;
}

QString TRegistry::ReadString(const QString& name) const {
    const RegistryValue* value = find(name);
    if (!value)
        return QString();
    // Raw data of kind Other raises here as well, not just numbers.
    if (value->kind != RegistryValue::Kind::String)
        InvalidType(name);
    return value->text;
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    const RegistryValue* value = find(name);
    if (!value)
        throw Failure(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (value->kind != RegistryValue::Kind::Dword)
        InvalidType(name);
    return qint32(value->dword);
}

void TRegistry::write(const QString& name, const RegistryValue& value) {
    const QString failed = QStringLiteral("Failed to set data for '%1'").arg(name);
    // Checked before the edit, so a write without a writable key does not touch the file or its
    // lock.
    if (!hasKey_ || readOnly_)
        throw Failure(failed);
    applyOrRaise(failed, [&](RegistryDocument& document) {
        RegistryKey* key = document.key(current_);
        if (!key) // removed since it was opened
            return StoreFile::Edit::Refused;
        return key->setValue(value) ? StoreFile::Edit::Changed : StoreFile::Edit::Unchanged;
    });
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    write(name, Text(name, value));
}

void TRegistry::WriteInteger(const QString& name, qint32 value) {
    RegistryValue stored;
    stored.name = UpToZero(name);
    stored.kind = RegistryValue::Kind::Dword;
    // Negative numbers are stored as their unsigned 32-bit form, -1 as 4294967295, and ReadInteger
    // converts them back.
    stored.dword = quint32(value);
    write(name, stored);
}
