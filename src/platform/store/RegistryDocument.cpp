/*
 * Holds a tree of keys as one sorted map: a path is split at backslashes, case-folded and joined
 * into a sort key, and lookups, subtree tests and removals work on that string. Each key keeps its
 * values in a list in order of arrival, beside a hash from folded name to list position. The
 * constructor inserts the root under the empty sort key, which createKey relies on and deleteKey
 * refuses to remove.
 */
#include "RegistryDocument.h"

namespace {

// Joins the case-folded components of a key path; with this separator below every printable
// character, a key's subkeys sort right after it, so a subtree is one contiguous range.
const QChar kSeparator(1);

bool Storable(const QString& name) {
    for (const QChar c : name)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.isNull())
            return false;
    return true;
}

} // namespace

const RegistryValue* RegistryKey::value(const QString& name) const {
    const auto it = index_.constFind(name.toCaseFolded());
    return it == index_.constEnd() ? nullptr : &values_[*it];
}

bool RegistryKey::setValue(const RegistryValue& value) {
    const QString folded = value.name.toCaseFolded();
    const auto it = index_.constFind(folded);
    if (it == index_.constEnd()) {
        // The position is the size before the append, so the insert comes first. Values are only
        // appended or changed in place, so stored positions stay valid.
        index_.insert(folded, values_.size());
        values_.append(value);
        return true;
    }
    RegistryValue& old = values_[*it];
    if (old.kind == value.kind && old.text == value.text && old.dword == value.dword)
        return false;
    old.kind = value.kind;
    old.text = value.text;
    old.dword = value.dword;
    return true;
}

RegistryDocument::RegistryDocument() {
    keys_.insert(QString(), RegistryKey());
}

QStringList RegistryDocument::components(const QString& path) {
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Puts the separator before each component, so "Software\Korvane" becomes separator, "software",
// separator, "korvane"; an empty path gives the root's empty key.
QString RegistryDocument::sortKey(const QStringList& components) {
    QString key;
    for (const QString& component : components) {
        key += kSeparator;
        key += component.toCaseFolded();
    }
    return key;
}

const RegistryKey* RegistryDocument::key(const QString& path) const {
    const auto it = keys_.constFind(sortKey(components(path)));
    return it == keys_.constEnd() ? nullptr : &*it;
}

RegistryKey* RegistryDocument::key(const QString& path) {
    const auto it = keys_.find(sortKey(components(path)));
    return it == keys_.end() ? nullptr : &*it;
}

bool RegistryDocument::hasSubkeys(const QString& path) const {
    // The trailing separator keeps a sibling "ab" from counting as a subkey of "a". For the root
    // the prefix is the separator alone, with which the sort key of every other key begins.
    const QString prefix = sortKey(components(path)) + kSeparator;
    const auto it = keys_.lowerBound(prefix);
    return it != keys_.constEnd() && it.key().startsWith(prefix);
}

RegistryKey* RegistryDocument::createKey(const QString& path, bool* created) {
    if (created)
        *created = false;
    const QStringList parts = components(path);
    // All names are checked before the first insert, so a refused path leaves no half-made chain
    // of parents.
    for (const QString& part : parts)
        if (!Storable(part))
            return nullptr;
    QString sk;
    QString spelled;
    RegistryKey* current = &keys_.find(QString()).value();
    for (const QString& part : parts) {
        sk += kSeparator;
        sk += part.toCaseFolded();
        auto it = keys_.find(sk);
        if (it == keys_.end()) {
            const QString newPath = spelled.isEmpty() ? part : spelled + QLatin1Char('\\') + part;
            it = keys_.insert(sk, RegistryKey(newPath));
            if (created)
                *created = true;
        }
        current = &it.value();
        // Taken from the stored key, so creating "SOFTWARE\New" beside an existing "Software"
        // gives the path "Software\New".
        spelled = current->path();
    }
    return current;
}

bool RegistryDocument::deleteKey(const QString& path) {
    const QString sk = sortKey(components(path));
    if (sk.isEmpty())
        return false;
    auto it = keys_.find(sk);
    if (it == keys_.end())
        return false;
    const QString prefix = sk + kSeparator;
    it = keys_.erase(it);
    while (it != keys_.end() && it.key().startsWith(prefix))
        it = keys_.erase(it);
    return true;
}

QList<const RegistryKey*> RegistryDocument::keys() const {
    QList<const RegistryKey*> list;
    list.reserve(keys_.size());
    for (const RegistryKey& key : keys_)
        list.append(&key);
    return list;
}
