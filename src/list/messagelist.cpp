/*
 * Keeps the rows in arrival order in rows_ and their display order in order_, so sorting permutes
 * indexes only. Writes decode readable cells once and store collation keys, which compareRows()
 * and sortRows() read. Rows appended at the end wait unannounced until the batch timer or
 * ShowPendingRows(); an insertion elsewhere, a move or a sort announces them first, so the
 * announced rows are always a prefix of the display order.
 */
#include "list/messagelist.h"

#include "list/messagecolumns.h"
#include "list/messagelistorder.h"
#include "mail/mailtext.h"
#include "util/visibletext.h"

#include <QTimerEvent>

#include <algorithm>
#include <span>
#include <utility>

namespace {

bool ValidSubItem(int k) {
    return k >= MessageRow::FirstSubItem && k <= MessageRow::LastSubItem;
}

bool IsReadable(int k) {
    return k >= MessageRow::FirstReadable && k <= MessageRow::LastReadable;
}

// Readable columns give their decoded text, every other column its field as stored, so display,
// tooltips and sorting agree on what a cell shows.
QStringView Shown(const MessageRow& row, int column) {
    return IsReadable(column) ? row.shown(column) : row.field(column);
}

// The field that keeps the whole From or To header beside the address; -1 tells callers the
// sub-item has none.
int WholeHeaderOf(int k) {
    if (k == MessageRow::Sender)
        return MessageRow::SenderHeader;
    if (k == MessageRow::Recipient)
        return MessageRow::RecipientHeader;
    return -1;
}

QString ToolTipOf(const MessageRow& row, int column) {
    switch (column) {
    case MessageRow::Sender:
    case MessageRow::Recipient: {
        // Decoding never needs more than a few times the shown length.
        const QStringView whole = row.field(WholeHeaderOf(column));
        // Takes at most 4 × DisplayLength = 4000 received characters before decoding, then
        // shortens the result to 1000.
        return MessageList::ShortenedForDisplay(
            ReadableHeaderText(whole.left(4 * MessageList::DisplayLength).toString()));
    }
    case MessageRow::Subject: {
        const QStringView received = row.field(MessageRow::Subject);
        // No tooltip when decoding left the subject unchanged; the empty result makes data()
        // return no value.
        if (row.shown(MessageRow::Subject) == received)
            return {};
        return MessageList::ShortenedForDisplay(received.toString());
    }
    default:
        return {};
    }
}

} // namespace

// The cell shows the start of a value; a view lays out the whole text it is given, and a
// server can send a header line of megabytes.
QString MessageList::ShortenedForDisplay(const QString& value) {
    // Example: a 1500-character value comes back as its first 1000 characters plus "…", 1001 in
    // all.
    if (value.size() <= DisplayLength)
        return value;
    return value.left(DisplayLength) + QChar(0x2026);
}

MessageList::MessageList(QObject* parent)
    : QAbstractTableModel(parent) {}

int MessageList::rowCount(const QModelIndex& parent) const {
    // Views see only announced rows; checkIndex() in data() and setData() relies on this count, so
    // waiting rows are rejected there too.
    return parent.isValid() ? 0 : announced_;
}

int MessageList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MessageColumnCount;
}

QVariant MessageList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageRow& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return VisibleText(ShortenedForDisplay(Shown(row, index.column()).toString()));
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return static_cast<int>(row.Checked ? Qt::Checked : Qt::Unchecked);
        return {};
    case Qt::ToolTipRole: {
        const QString tip = ToolTipOf(row, index.column());
        return tip.isEmpty() ? QVariant() : QVariant(VisibleText(tip));
    }
    default:
        return {};
    }
}

bool MessageList::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    // Converts the 0-based model row to a 1-based position; SetChecked() signals only if the mark
    // changes.
    SetChecked(index.row() + 1, value.toInt() == Qt::Checked);
    return true;
}

QVariant MessageList::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= MessageColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(MessageColumns[static_cast<size_t>(section)].Header);
    case Qt::TextAlignmentRole:
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags MessageList::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Never editable: the deletion pass and the preview read the message number back from
    // the row text.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void MessageList::RemoveAll() {
    TakeRows();
}

std::vector<MessageRow> MessageList::TakeRows() {
    // Nothing is left to announce once the rows are taken, so the batch timer stops; the reset
    // makes views drop every row, and the collation keys go with the rows.
    pendingRows_.stop();
    beginResetModel();
    std::vector<MessageRow> rows = std::exchange(rows_, {});
    order_.clear();
    collationKeys_.Forget();
    announced_ = 0;
    endResetModel();
    return rows;
}

void MessageList::AddRow(int position, const QString& text) {
    AddKnownRow(position, text, MessageRow());
}

void MessageList::AddKnownRow(int position, const QString& text, MessageRow known) {
    const int count = Count();
    // Example with five rows: position 3 gives index 2; positions 0 or 7 give index 5, the end.
    int at = position >= 1 && position <= count + 1 ? position - 1 : count;
    const int stored = static_cast<int>(rows_.size());
    // A known row's old mark is cleared; marks are put back separately.
    known.Checked = false;
    rows_.push_back(std::move(known));
    rows_.back().setField(MessageRow::RowText, text);
    if (sortingOn_)
        at = sortedInsertIndex(stored);
    if (at == count) {
        // An append is only queued; the timer starts only when not running, so the delay counts
        // from the first waiting row.
        order_.push_back(stored);
        if (!pendingRows_.isActive())
            pendingRows_.start(appendBatchDelayMs_, this);
        return;
    }
    // Rows waiting to be announced always form the end of the list: they go first.
    ShowPendingRows();
    // After ShowPendingRows() every row but the new one is announced, so announced_ grows by
    // exactly one.
    beginInsertRows({}, at, at);
    order_.insert(order_.begin() + at, stored);
    ++announced_;
    endInsertRows();
}

void MessageList::ShowPendingRows() {
    pendingRows_.stop();
    if (announced_ == Count())
        return;
    // Example: 10 announced of 25 rows announces rows 10 to 24 in one insertion.
    beginInsertRows({}, announced_, Count() - 1);
    announced_ = Count();
    endInsertRows();
}

void MessageList::timerEvent(QTimerEvent* event) {
    if (event->timerId() == pendingRows_.timerId())
        ShowPendingRows();
    else
        QAbstractTableModel::timerEvent(event);
}

void MessageList::SetSubItem(int position, int k, const QString& value) {
    if (!validPosition(position) || !ValidSubItem(k))
        return;
    const int r = position - 1;
    MessageRow& row = rowAt(r);
    row.setField(k, value);
    // Decoded once here: the cell is painted and sorted by it again and again.
    if (IsReadable(k))
        setReadable(row, k);
    // Only a change of the sort key can move the row; waiting rows are announced first so the move
    // happens among rows every view knows.
    const bool moves = sortingOn_ && k == sortKey_;
    if (moves)
        ShowPendingRows();
    if (announced(r)) {
        const QModelIndex cell = index(r, k);
        // Signalled before any move, while r is still the row's index.
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    if (moves)
        keepInOrder(r);
}

// The cell of an address shows the address; where the value has none, the value itself, which
// may be encoded words or 8-bit text like a subject. Decoded only as far as the cell shows it:
// a server can send a header of megabytes.
void MessageList::setReadable(MessageRow& row, int k) {
    const QString value = row.field(k).toString();
    const QString readable = ReadableHeaderText(value, DisplayLength + 1);
    row.setReadable(k, readable);
    // Slot k - FirstReadable holds the collation key of what the cell shows, which compareRows()
    // and sortRows() read instead of comparing texts again.
    row.SortKeys[static_cast<size_t>(k - MessageRow::FirstReadable)] =
        collationKeys_.Key(row.shown(k));
}

void MessageList::SetWholeHeader(int position, int k, const QString& value) {
    if (!validPosition(position) || WholeHeaderOf(k) < 0)
        return;
    // No dataChanged: the whole header shows only in the tooltip, which data() builds when asked.
    rowAt(position - 1).setField(WholeHeaderOf(k), value);
}

QString MessageList::ShownText(int position, int k) const {
    if (!validPosition(position) || (k != 0 && !ValidSubItem(k)))
        return {};
    return Shown(rowAt(position - 1), k).toString();
}

QString MessageList::RowText(int position) const {
    return validPosition(position) ? rowAt(position - 1).field(MessageRow::RowText).toString()
                                   : QString();
}

QString MessageList::SubItem(int position, int k) const {
    if (!validPosition(position) || !ValidSubItem(k))
        return {};
    return rowAt(position - 1).field(k).toString();
}

QString MessageList::UniqueId(int position) const {
    return validPosition(position) ? rowAt(position - 1).field(MessageRow::UniqueId).toString()
                                   : QString();
}

void MessageList::SetUniqueId(int position, const QString& id) {
    if (validPosition(position))
        rowAt(position - 1).setField(MessageRow::UniqueId, id);
}

bool MessageList::IsChecked(int position) const {
    return validPosition(position) && rowAt(position - 1).Checked;
}

void MessageList::SetChecked(int position, bool checked) {
    if (!validPosition(position))
        return;
    MessageRow& row = rowAt(position - 1);
    if (row.Checked == checked)
        return;
    row.Checked = checked;
    // A row not yet announced changes silently; views read its mark once it is announced.
    if (!announced(position - 1))
        return;
    const QModelIndex cell = index(position - 1, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void MessageList::UpdateMarks(const std::function<bool(int, bool)>& newMark) {
    int first = -1;
    int last = -1;
    for (int r = 0; r < Count(); ++r) {
        MessageRow& row = rowAt(r);
        const bool mark = newMark(r, row.Checked);
        if (mark == row.Checked)
            continue;
        row.Checked = mark;
        if (first < 0)
            first = r;
        last = r;
    }
    // Clamped to the announced rows; the one span may cover unchanged rows between. Example:
    // changes at 3 and 40 with 30 announced signal rows 3 to 29; changes only at 35 and 40 signal
    // nothing.
    last = std::min(last, announced_ - 1);
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

void MessageList::SetSortingOn(bool on) {
    if (on == sortingOn_)
        return;
    sortingOn_ = on;
    // Switching off leaves the rows in their current order.
    if (on)
        sortRows();
    emit sortStateChanged();
}

void MessageList::SetSortKey(int key) {
    // Only the row text key or a valid sub-item is taken.
    if ((key != MessageRow::TextSortKey && !ValidSubItem(key)) || key == sortKey_)
        return;
    sortKey_ = key;
    if (sortingOn_)
        sortRows();
    emit sortStateChanged();
}

void MessageList::SetSortOrder(Qt::SortOrder order) {
    if (order == sortOrder_)
        return;
    sortOrder_ = order;
    if (sortingOn_)
        sortRows();
    // Sent even while sorting is off and no row moves.
    emit sortStateChanged();
}

// Rows sort by what their cells show.
int MessageList::compareRows(int a, int b) const {
    // a and b index rows_, not display positions. Readable keys compare their stored collation
    // keys; the others compare shown text without regard to case, giving negative, zero or
    // positive.
    const MessageRow& x = rows_[static_cast<size_t>(a)];
    const MessageRow& y = rows_[static_cast<size_t>(b)];
    if (IsReadable(sortKey_)) {
        const auto k = static_cast<size_t>(sortKey_ - MessageRow::FirstReadable);
        return CompareKeys(x.SortKeys[k], y.SortKeys[k]);
    }
    return QtPrivate::compareStrings(Shown(x, sortKey_), Shown(y, sortKey_), Qt::CaseInsensitive);
}

bool MessageList::before(int a, int b) const {
    const int c = compareRows(a, b);
    // Descending only flips the test; equal keys are not before each other either way, so they
    // keep their order.
    return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

// After every row whose key is not behind the new one, so equal keys keep arrival order.
int MessageList::sortedInsertIndex(int stored) const {
    // order_ is in key order here. Example: keys a, b, b, c and a new b gives index 3.
    const auto it = std::upper_bound(order_.begin(), order_.end(), stored,
                                     [this](int a, int b) { return before(a, b); });
    return static_cast<int>(it - order_.begin());
}

// The rows stay where they are stored; only their display order changes. Persistent indexes
// (selection, focus row) follow their rows through one layout change.
void MessageList::sortRows() {
    // Waiting rows are announced first so the layout change and the remapping cover every row.
    ShowPendingRows();
    std::vector<int> sorted = order_;
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    if (IsReadable(sortKey_)) {
        const auto k = static_cast<size_t>(sortKey_ - MessageRow::FirstReadable);
        // The spans point into each row's stored key and stay valid because rows_ does not change
        // during the sort.
        std::vector<std::span<const quint8>> keys;
        keys.reserve(rows_.size());
        for (const MessageRow& row : rows_)
            keys.emplace_back(reinterpret_cast<const quint8*>(row.SortKeys[k].constData()),
                              static_cast<size_t>(row.SortKeys[k].size()));
        MessageListOrder::SortByKeys(sorted, keys, ascending);
    } else {
        MessageListOrder::SortByFoldedTexts(
            sorted, static_cast<int>(rows_.size()),
            [this](int stored) { return Shown(rows_[static_cast<size_t>(stored)], sortKey_); },
            ascending);
    }
    if (sorted == order_)
        return;

    emit rowsAboutToBeSorted();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const size_t n = order_.size();
    std::vector<int> oldRowOf(n);
    // oldRowOf maps a stored index to its old display row, newRowOf an old display row to its new
    // one. Example: order_ {2, 0, 1} sorted to {0, 1, 2} gives oldRowOf {1, 2, 0} and newRowOf {2,
    // 0, 1}.
    for (size_t i = 0; i < n; ++i)
        oldRowOf[static_cast<size_t>(order_[i])] = static_cast<int>(i);
    QList<int> newRowOf(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i)
        newRowOf[oldRowOf[static_cast<size_t>(sorted[i])]] = static_cast<int>(i);
    order_ = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newRowOf[old.row()], old.column()));
    // Persistent indexes are remapped between layoutAboutToBeChanged and layoutChanged, as the
    // item-model protocol requires.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit rowsSorted(newRowOf);
}

// Moves one row whose key has changed to its place among the others, which are in order.
void MessageList::keepInOrder(int row) {
    const auto r = static_cast<size_t>(row);
    const int stored = order_[r];
    const auto begin = order_.begin();
    const auto byKey = [this](int a, int b) { return before(a, b); };
    // A row equal to a neighbour stays put, since before() is strict. Example moving up: keys a,
    // c, d, b with b at 3 give to = 1, then a, b, c, d.
    if (row > 0 && before(stored, order_[r - 1])) {
        const int to =
            static_cast<int>(std::upper_bound(begin, begin + row, stored, byKey) - begin);
        beginMoveRows({}, row, row, {}, to);
        std::rotate(begin + to, begin + row, begin + row + 1);
        endMoveRows();
    } else if (r + 1 < order_.size() && before(order_[r + 1], stored)) {
        // The index the row ends up at once it has left its old place.
        const int to = static_cast<int>(
                           std::upper_bound(begin + row + 1, order_.end(), stored, byKey) - begin) -
                       1;
        // Qt counts the destination before removal, hence to + 1. Example: keys d, a, b, c with d
        // at 0: upper_bound gives 4, to = 3, destination 4, and the rotate gives a, b, c, d.
        beginMoveRows({}, row, row, {}, to + 1);
        std::rotate(begin + row, begin + row + 1, begin + to + 1);
        endMoveRows();
    }
}
