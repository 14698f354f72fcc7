#include "RegistryHistory.h"

#include "platform/store/TRegistry.h"

namespace {

QString valueName(int index) {
    return QStringLiteral("H%1").arg(index);
}

} // namespace

RegistryHistory::RegistryHistory(QString key, int maxLength)
    : key_(std::move(key))
    , maxLength_(maxLength) {}

QStringList RegistryHistory::loadHistory() {
    QStringList entries;
    TRegistry store;
    if (!store.OpenKey(key_, false))
        return entries;
    for (int i = 0; i < maxLength_; ++i) {
        const QString name = valueName(i);
        if (!store.ValueExists(name))
            break;
        const QString entry = store.ReadString(name);
        if (entry.isEmpty())
            break;
        entries << entry;
    }
    return entries;
}

void RegistryHistory::saveHistory(const QStringList& entries) {
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < entries.size() && i < maxLength_; ++i)
        values.append({valueName(i), entries.at(i)});
    // In one write: another running copy never sees the key half written, nor removes it
    // between its deletion and the values.
    TRegistry().RewriteKey(key_, values);
}
