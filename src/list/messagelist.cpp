#include "list/messagelist.h"

#include "list/messagecolumns.h"
#include "mail/mailtext.h"
#include "util/visibletext.h"

#include <QTimerEvent>

#include <algorithm>
#include <numeric>

namespace {

bool ValidSubItem(int k) {
    return k >= MessageRow::FirstSubItem && k <= MessageRow::LastSubItem;
}

const QString& Shown(const MessageRow& row, int column) {
    if (column == 0)
        return row.Text;
    return column == MessageRow::Subject ? row.ReadableSubject
                                         : row.SubItems[static_cast<size_t>(column)];
}

QString* WholeHeaderOf(MessageRow& row, int k) {
    if (k == MessageRow::Sender)
        return &row.SenderHeader;
    if (k == MessageRow::Recipient)
        return &row.RecipientHeader;
    return nullptr;
}

QString ToolTipOf(const MessageRow& row, int column) {
    switch (column) {
    case MessageRow::Sender:
    case MessageRow::Recipient: {
        const QString& whole =
            column == MessageRow::Sender ? row.SenderHeader : row.RecipientHeader;
        // Decoding never needs more than a few times the shown length.
        return MessageList::ShortenedForDisplay(
            ReadableHeaderText(whole.left(4 * MessageList::DisplayLength)));
    }
    case MessageRow::Subject: {
        const QString& received = row.SubItems[MessageRow::Subject];
        if (row.ReadableSubject == received)
            return {};
        return MessageList::ShortenedForDisplay(received);
    }
    default:
        return {};
    }
}

} // namespace

// The cell shows the start of a value; a view lays out the whole text it is given, and a
// server can send a header line of megabytes.
QString MessageList::ShortenedForDisplay(const QString& value) {
    if (value.size() <= DisplayLength)
        return value;
    return value.left(DisplayLength) + QChar(0x2026);
}

MessageList::MessageList(QObject* parent)
    : QAbstractTableModel(parent) {}

int MessageList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int MessageList::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : MessageColumnCount;
}

QVariant MessageList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MessageRow& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return VisibleText(ShortenedForDisplay(Shown(row, index.column())));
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
    pendingRows_.stop();
    beginResetModel();
    rows_.clear();
    announced_ = 0;
    endResetModel();
}

void MessageList::AddRow(int position, const QString& text) {
    MessageRow row;
    row.Text = text;
    int at = position >= 1 && position <= Count() + 1 ? position - 1 : Count();
    if (sortingOn_)
        at = sortedInsertIndex(keyOf(row));
    if (at == Count()) {
        rows_.push_back(std::move(row));
        if (!pendingRows_.isActive())
            pendingRows_.start(appendBatchDelayMs_, this);
        return;
    }
    // Rows waiting to be announced always form the end of the list: they go first.
    ShowPendingRows();
    beginInsertRows({}, at, at);
    rows_.insert(rows_.begin() + at, std::move(row));
    ++announced_;
    endInsertRows();
}

void MessageList::ShowPendingRows() {
    pendingRows_.stop();
    if (announced_ == Count())
        return;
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
    MessageRow& row = rows_[static_cast<size_t>(r)];
    row.SubItems[static_cast<size_t>(k)] = value;
    // Decoded once here: the cell is painted and sorted by it again and again. Only as far as
    // the cell shows it: a server can send a subject of megabytes.
    if (k == MessageRow::Subject)
        row.ReadableSubject = ReadableHeaderText(value, DisplayLength + 1);
    const bool moves = sortingOn_ && k == sortKey_;
    if (moves)
        ShowPendingRows();
    if (announced(r)) {
        const QModelIndex cell = index(r, k);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
    if (moves)
        keepInOrder(r);
}

void MessageList::SetWholeHeader(int position, int k, const QString& value) {
    if (!validPosition(position))
        return;
    if (QString* whole = WholeHeaderOf(rows_[static_cast<size_t>(position - 1)], k))
        *whole = value;
}

QString MessageList::ShownText(int position, int k) const {
    if (!validPosition(position) || (k != 0 && !ValidSubItem(k)))
        return {};
    return Shown(rows_[static_cast<size_t>(position - 1)], k);
}

QString MessageList::RowText(int position) const {
    return validPosition(position) ? rows_[static_cast<size_t>(position - 1)].Text : QString();
}

QString MessageList::SubItem(int position, int k) const {
    if (!validPosition(position) || !ValidSubItem(k))
        return {};
    return rows_[static_cast<size_t>(position - 1)].SubItems[static_cast<size_t>(k)];
}

bool MessageList::IsChecked(int position) const {
    return validPosition(position) && rows_[static_cast<size_t>(position - 1)].Checked;
}

void MessageList::SetChecked(int position, bool checked) {
    if (!validPosition(position))
        return;
    MessageRow& row = rows_[static_cast<size_t>(position - 1)];
    if (row.Checked == checked)
        return;
    row.Checked = checked;
    if (!announced(position - 1))
        return;
    const QModelIndex cell = index(position - 1, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void MessageList::UpdateMarks(const std::function<bool(int, bool)>& newMark) {
    int first = -1;
    int last = -1;
    for (int r = 0; r < Count(); ++r) {
        MessageRow& row = rows_[static_cast<size_t>(r)];
        const bool mark = newMark(r, row.Checked);
        if (mark == row.Checked)
            continue;
        row.Checked = mark;
        if (first < 0)
            first = r;
        last = r;
    }
    last = std::min(last, announced_ - 1);
    if (first >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

void MessageList::SetSortingOn(bool on) {
    if (on == sortingOn_)
        return;
    sortingOn_ = on;
    if (on)
        sortRows();
    emit sortStateChanged();
}

void MessageList::SetSortKey(int key) {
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
    emit sortStateChanged();
}

// Rows sort by what their cells show.
const QString& MessageList::keyOf(const MessageRow& row) const {
    return Shown(row, sortKey_);
}

bool MessageList::before(const QString& a, const QString& b) const {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
}

// After every row whose key is not behind the new one, so equal keys keep arrival order.
int MessageList::sortedInsertIndex(const QString& key) const {
    const auto it = std::upper_bound(
        rows_.begin(), rows_.end(), key,
        [this](const QString& k, const MessageRow& row) { return before(k, keyOf(row)); });
    return static_cast<int>(it - rows_.begin());
}

// The rows are reordered physically; persistent indexes (selection, focus row) follow
// their rows through one layout change.
void MessageList::sortRows() {
    ShowPendingRows();
    const size_t n = rows_.size();
    // Each key is case-folded once: comparing the folded keys exactly orders them as comparing
    // the keys without regard to case does, without folding them again in every comparison.
    std::vector<QString> folded;
    folded.reserve(n);
    for (const MessageRow& row : rows_)
        folded.push_back(keyOf(row).toCaseFolded());
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&folded, ascending](int a, int b) {
        const int c = QtPrivate::compareStrings(QStringView(folded[static_cast<size_t>(a)]),
                                                QStringView(folded[static_cast<size_t>(b)]),
                                                Qt::CaseSensitive);
        return ascending ? c < 0 : c > 0;
    });
    folded = {};
    bool moved = false;
    for (size_t i = 0; i < n && !moved; ++i)
        moved = order[i] != static_cast<int>(i);
    if (!moved)
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<MessageRow> sorted;
    sorted.reserve(n);
    std::vector<int> newRowOf(n);
    for (size_t i = 0; i < n; ++i) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Moves one row whose key has changed to its place among the others, which are in order.
void MessageList::keepInOrder(int row) {
    const auto r = static_cast<size_t>(row);
    const QString& key = keyOf(rows_[r]);
    const auto begin = rows_.begin();
    const auto byKey = [this](const QString& k, const MessageRow& other) {
        return before(k, keyOf(other));
    };
    if (row > 0 && before(key, keyOf(rows_[r - 1]))) {
        const int to = static_cast<int>(std::upper_bound(begin, begin + row, key, byKey) - begin);
        beginMoveRows({}, row, row, {}, to);
        std::rotate(begin + to, begin + row, begin + row + 1);
        endMoveRows();
    } else if (r + 1 < rows_.size() && before(keyOf(rows_[r + 1]), key)) {
        // The index the row ends up at once it has left its old place.
        const int to =
            static_cast<int>(std::upper_bound(begin + row + 1, rows_.end(), key, byKey) - begin) -
            1;
        beginMoveRows({}, row, row, {}, to + 1);
        std::rotate(begin + row, begin + row + 1, begin + to + 1);
        endMoveRows();
    }
}
