#pragma once

class MessageList;
class Prompts;
struct PopSession;

// Sorting of the message list by a click on a column header. It remembers the column clicked
// last for a new sort: a second click on that column only reverses the order, a click on
// another column sorts by it in the order last used.
class MessageListSorter {
public:
    MessageListSorter(MessageList& list, const PopSession& pop, Prompts& prompts);

    // column: 1-based header index. Refused with a notice while the list is being read.
    void SortByColumn(int column);

    // 0 until the first sort; never reset afterwards, not even by a new log-on.
    int LastSortColumn() const { return lastSortColumn_; }

    // The sort key for a column: the hidden hexadecimal keys for number and size, otherwise
    // the sub-item the column shows. -1 for a column that does not exist.
    static int SortKeyOfColumn(int column);

private:
    MessageList& list_;
    const PopSession& pop_;
    Prompts& prompts_;
    int lastSortColumn_ = 0;
};
