#pragma once

#include "THistoryComboBox.h"

// A history box's entries kept in the settings store under one key, as values H0 (the newest)
// to H14. Any number of boxes may share the key. Reads and writes raise the store's errors.
class RegistryHistory : public HistoryStorage {
public:
    RegistryHistory(QString key, int maxLength);

    // H0, H1, ... up to the maximum, stopping at the first missing or empty value; nothing
    // when the key does not exist. A value that is not text raises "Invalid data type".
    QStringList loadHistory() override;
    // Deletes the key with everything below it and writes the entries afresh, in one write.
    void saveHistory(const QStringList& entries) override;

private:
    QString key_;
    int maxLength_;
};
