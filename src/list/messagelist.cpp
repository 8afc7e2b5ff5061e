#include "list/messagelist.h"

MessageList::MessageList(QObject* parent) : QAbstractTableModel(parent) {}

int MessageList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

int MessageList::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 9; }

QVariant MessageList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const MessageRow& row = rows_[index.row()];
    return index.column() == 0 ? row.Text : row.SubItems[index.column()];
}

void MessageList::RemoveAll() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void MessageList::SetSortingOn(bool on) { sortingOn_ = on; }
