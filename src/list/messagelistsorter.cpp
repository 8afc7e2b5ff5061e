#include "list/messagelistsorter.h"

#include "list/messagecolumns.h"
#include "list/messagelist.h"

MessageListSorter::MessageListSorter(MessageList& list)
    : list_(list) {}

int MessageListSorter::SortKeyOfColumn(int column) {
    if (column < 1 || column > MessageColumnCount)
        return -1;
    return MessageColumns[static_cast<size_t>(column - 1)].SortKey;
}

void MessageListSorter::SortByColumn(int column) {
    if (column < 1 || column > MessageColumnCount)
        return;
    if (column == lastSortColumn_) {
        // Only the order turns; the switch stays as it is, so after a new log-on (sorting
        // off) nothing moves.
        list_.SetSortOrder(list_.SortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                   : Qt::AscendingOrder);
        return;
    }
    lastSortColumn_ = column;
    list_.SetSortKey(SortKeyOfColumn(column));
    list_.SetSortingOn(true);
}
