#pragma once

#include <QComboBox>

// Where a history box keeps its entries between runs.
class HistoryStorage {
public:
    virtual ~HistoryStorage() = default;
    virtual QStringList loadHistory() = 0;
    virtual void saveHistory(const QStringList& entries) = 0;
};

// An editable drop-down box whose list is a history of entries, newest first, none twice
// (compared exactly, letter case counts), at most maxHistoryLength() long.
class THistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit THistoryComboBox(QWidget* parent = nullptr);

    int maxHistoryLength() const { return maxHistoryLength_; }
    void setMaxHistoryLength(int length) { maxHistoryLength_ = length; }

    // The storage is not owned; without one the history lives only as long as the box.
    void setStorage(HistoryStorage* storage) { storage_ = storage; }

    // Empties the list and the text, then fills the list from the storage.
    void LoadHistory();
    // Puts the current text at the top of the list, then stores the whole list.
    void SaveHistory();

    // Puts text at the top of the list, drops the entries equal to it and those beyond the
    // maximum, and shows the top entry. An empty text changes nothing.
    void AddToHistory(const QString& text);

    // The list's entries from the top.
    QStringList history() const;

signals:
    // The user edited the text or picked an entry of the list. Changes the program makes to
    // the text (setEditText, AddToHistory) do not fire it.
    void OnChange();
    // The box lost the keyboard focus (not to its own drop-down list).
    void OnExit();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    int maxHistoryLength_ = 15;
    HistoryStorage* storage_ = nullptr;
};
