#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

// One row of the message list: the message number as the row text, eight sub-items
// (1 sender, 2 recipient, 3 subject, 4 date, 5 size, 6 never filled, 7 and 8 the hexadecimal
// sort keys of number and size) and the mark for deletion.
struct MessageRow {
    QString Text;
    std::array<QString, 9> SubItems; // index 1 to 8; index 0 unused
    bool Checked = false;
};

// The rows of the message list, in display order.
class MessageList : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MessageList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return static_cast<int>(rows_.size()); }
    // Removes every row.
    void RemoveAll();
    // Switches the automatic sorting on or off.
    void SetSortingOn(bool on);
    bool SortingOn() const { return sortingOn_; }

private:
    std::vector<MessageRow> rows_;
    bool sortingOn_ = false;
};
