#pragma once

class MessageList;

// Sorting of the message list by a click on a column header. It remembers the column clicked
// last for a new sort: a second click on that column only reverses the order, a click on
// another column sorts by it in the order last used. Whether sorting is allowed at the moment
// is the caller's to decide.
class MessageListSorter {
public:
    explicit MessageListSorter(MessageList& list);

    // column: 1-based header index; others are ignored.
    void SortByColumn(int column);

    // 0 until the first sort; never reset afterwards, not even by a new log-on.
    int LastSortColumn() const { return lastSortColumn_; }

    // The sort key for a column: the hidden hexadecimal keys for number and size, otherwise
    // the sub-item the column shows. -1 for a column that does not exist.
    static int SortKeyOfColumn(int column);

private:
    MessageList& list_;
    int lastSortColumn_ = 0;
};
