#pragma once

#include "list/collationkeys.h"
#include "list/messagerow.h"

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The rows of the message list, in display order: position i is the i-th row the user sees,
// which is what the deletion pass walks; sorting changes which row is at which position. Column
// 0 shows the row text and carries the check box; column k shows sub-item k.
//
// The sub-items hold the header values as received; the "Betreff:" cell shows the subject
// decoded (ReadableHeaderText: encoded words, UTF-8 or Windows-1252 bytes), sorts by that, and
// offers the received text as its tooltip where the two differ. The cells of "Von:" and "An:"
// show the address, or the decoded value where it has none, and offer the whole header,
// decoded, as their tooltip.
// Cells and tooltips show server text through VisibleText(): a character that would reorder
// or hide the text around it is drawn as "?". Decoding and sorting take only the start of a
// value, as far as its cell shows it.
//
// Positions are 1-based, as the step machine counts them. A position or sub-item number out
// of range reads as empty/unmarked and is ignored when writing.
//
// The session appends one row per server reply. Views are told of rows appended at the end in
// batches, at most the batch delay after the first of them (or at once through
// ShowPendingRows()): a view told of every row on its own would lay out and repaint for each.
// The 1-based operations see every row at once; the item-model interface sees the rows
// announced so far.
class MessageList : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MessageList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The most characters a cell shows of its value; a longer value is shown shortened, with
    // "…". SubItem() keeps the whole value.
    static constexpr int DisplayLength = 1000;
    static QString ShortenedForDisplay(const QString& value);

    int Count() const { return static_cast<int>(order_.size()); }
    // Announces the rows appended since the last batch to the views now.
    void ShowPendingRows();
    // How long rows appended at the end may wait before the views are told of them, unless
    // set otherwise (a window that shows them at its own pace keeps this as a fallback).
    static constexpr int AppendBatchDelayMs = 100;
    void SetAppendBatchDelay(int ms) { appendBatchDelayMs_ = ms; }
    // Removes every row. The sort state stays as it is.
    void RemoveAll();
    // Removes every row, as RemoveAll(), and hands them over in the order they were added.
    std::vector<MessageRow> TakeRows();

    // Adds an unmarked row with the given text at the position (1 to Count() + 1; anything
    // else appends). While sorting is on the row goes where its key puts it instead.
    void AddRow(int position, const QString& text);
    // Adds a row known from an earlier list, with its header cells as they were, unmarked,
    // with the given text, as AddRow().
    void AddKnownRow(int position, const QString& text, MessageRow known);
    // Sets sub-item k (1 to 8) of the row. While sorting is on and k is the sort key, the row
    // moves to its new place at once.
    void SetSubItem(int position, int k, const QString& value);
    // Keeps the whole From (k = Sender) or To (k = Recipient) value of the row beside its
    // address, for the tooltip; other sub-items have none.
    void SetWholeHeader(int position, int k, const QString& value);
    // What the cell of sub-item k shows, in full (the display itself is shortened).
    QString ShownText(int position, int k) const;
    QString RowText(int position) const;
    QString SubItem(int position, int k) const;
    // The server's unique id of the message in the row (UIDL); empty where it gave none.
    QString UniqueId(int position) const;
    void SetUniqueId(int position, const QString& id);
    bool IsChecked(int position) const;
    void SetChecked(int position, bool checked);

    // Sets every row's mark to newMark(row index from 0, current mark) in one pass and
    // announces the changed span with a single dataChanged.
    void UpdateMarks(const std::function<bool(int, bool)>& newMark);

    // Sort state: a switch, a key (0 = the row text, k = sub-item k) and an order. While the
    // switch is on the rows are kept in key order; switching it on, or changing key or order
    // while it is on, re-sorts at once. Rows with equal keys keep their relative order. The
    // cells of "Von:", "An:" and "Betreff:" sort by what they show, in German order (DIN 5007-1:
    // "Ä" with "A", "ß" as "ss"), without regard to case, by the first DisplayLength characters;
    // the other keys compare as text, without regard to case.
    void SetSortingOn(bool on);
    bool SortingOn() const { return sortingOn_; }
    void SetSortKey(int key);
    int SortKey() const { return sortKey_; }
    void SetSortOrder(Qt::SortOrder order);
    Qt::SortOrder SortOrder() const { return sortOrder_; }

signals:
    // The switch, key or order of the sort state has changed.
    void sortStateChanged();
    // Sent around a sort that moves rows, outside its layout change: before it, and after it
    // with each row's new position (index: the old position, both 0-based). A keeper of the
    // selection can hold it aside through the sort more cheaply than the toolkit's own
    // bookkeeping, which tracks every selected row on its own.
    void rowsAboutToBeSorted();
    void rowsSorted(const QList<int>& newRowOf);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool validPosition(int position) const { return position >= 1 && position <= Count(); }
    bool announced(int row) const { return row < announced_; }
    // The row at a 0-based position.
    MessageRow& rowAt(int row) {
        return rows_[static_cast<size_t>(order_[static_cast<size_t>(row)])];
    }
    const MessageRow& rowAt(int row) const {
        return rows_[static_cast<size_t>(order_[static_cast<size_t>(row)])];
    }
    void setReadable(MessageRow& row, int k);
    // Compares two rows, given by their place in rows_, by the sort key, ascending.
    int compareRows(int a, int b) const;
    bool before(int a, int b) const;
    int sortedInsertIndex(int stored) const;
    void sortRows();
    void keepInOrder(int row);

    // The rows in the order they came; order_ holds their places in display order.
    std::vector<MessageRow> rows_;
    std::vector<int> order_;
    CollationKeys collationKeys_;
    int announced_ = 0; // rows the views know of; the rest wait for the batch timer
    QBasicTimer pendingRows_;
    int appendBatchDelayMs_ = AppendBatchDelayMs;
    bool sortingOn_ = false;
    int sortKey_ = MessageRow::TextSortKey;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
