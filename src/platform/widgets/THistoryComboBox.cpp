#include "THistoryComboBox.h"

#include <QFocusEvent>
#include <QLineEdit>

THistoryComboBox::THistoryComboBox(QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    // The list is ours to keep: typing Enter must not append to it behind our back.
    setInsertPolicy(QComboBox::NoInsert);
    // No completion: it would change what the user types behind the change handler's back.
    setCompleter(nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &THistoryComboBox::OnChange);
    connect(this, &QComboBox::activated, this, &THistoryComboBox::OnChange);
}

void THistoryComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit OnExit();
}

void THistoryComboBox::LoadHistory() {
    clear();
    clearEditText();
    if (!storage_)
        return;
    const QStringList entries = storage_->loadHistory();
    addItems(entries.mid(0, maxHistoryLength_));
    setCurrentIndex(-1);
    clearEditText();
}

void THistoryComboBox::SaveHistory() {
    AddToHistory(currentText());
    if (storage_)
        storage_->saveHistory(history());
}

void THistoryComboBox::AddToHistory(const QString& text) {
    if (text.isEmpty())
        return;
    insertItem(0, text);
    for (int i = 1; i < count();) {
        if (i >= maxHistoryLength_ || itemText(i) == text)
            removeItem(i);
        else
            ++i;
    }
    setCurrentIndex(-1);
    setEditText(itemText(0));
}

QStringList THistoryComboBox::history() const {
    QStringList entries;
    entries.reserve(count());
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    return entries;
}
