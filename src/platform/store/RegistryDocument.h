#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// One value of a key. A value of a type the store does not read (hex: data and the like) is
// kept as the text that followed "=" in the file, so that rewriting the file never loses it.
struct RegistryValue {
    enum class Kind { String, Dword, Other };

    QString name; // as first written; "" is the key's default value
    Kind kind = Kind::String;
    QString text;      // String: the text; Other: the raw data, continuation lines included
    quint32 dword = 0; // Dword
};

// One key: its path from the root as first written ("Software\Korvane\Dyrafold"; "" is the
// root) and its values in the order they were first written.
class RegistryKey {
public:
    explicit RegistryKey(QString path = {})
        : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    const QList<RegistryValue>& values() const { return values_; }

    // O(1). Names compare without regard to letter case.
    const RegistryValue* value(const QString& name) const;
    // Replaces the data of an existing value (keeping its first spelling) or appends a new one.
    // Returns whether anything changed. O(1).
    bool setValue(const RegistryValue& value);

private:
    QString path_;
    QList<RegistryValue> values_;
    QHash<QString, qsizetype> index_; // case-folded name -> position in values_
};

// The whole store in memory: every key that exists, parents included, in tree order. Key paths
// are backslash-separated, relative to the root, and compare without regard to letter case;
// empty components ("a\\b", a trailing "\") are ignored. Not thread-safe; plain value type.
class RegistryDocument {
public:
    RegistryDocument();

    // The path split into its non-empty components.
    static QStringList components(const QString& path);

    // O(log n). The root ("") always exists.
    const RegistryKey* key(const QString& path) const;
    RegistryKey* key(const QString& path);
    bool keyExists(const QString& path) const { return key(path) != nullptr; }
    // Whether the key has at least one subkey. O(log n).
    bool hasSubkeys(const QString& path) const;

    // Creates the key and its missing parents; existing keys keep their spelling. Returns the
    // key, or nullptr when a name cannot be stored (it holds a line break or a zero). O(depth log
    // n).
    RegistryKey* createKey(const QString& path, bool* created = nullptr);

    // Removes the key with all its subkeys. The root cannot be removed. Returns whether the key
    // existed. O(k log n) for k removed keys.
    bool deleteKey(const QString& path);

    // Every key in tree order (parents before their subkeys), the root first.
    QList<const RegistryKey*> keys() const;

private:
    static QString sortKey(const QStringList& components);

    QMap<QString, RegistryKey> keys_; // sortKey -> key
};
