#include "list/messageselection.h"

#include "list/messagelist.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>

MessageSelection::MessageSelection(MessageList& list, QItemSelectionModel& selection)
    : list_(list)
    , selection_(selection) {
    const auto stale = [this] { bits_ = Bits::Stale; };
    connections_ = {
        QObject::connect(&list_, &MessageList::rowsAboutToBeSorted, &selection_,
                         [this] { holdForSort(); }),
        QObject::connect(&list_, &MessageList::rowsSorted, &selection_,
                         [this](const QList<int>& newRowOf) { restoreAfterSort(newRowOf); }),
        QObject::connect(&selection_, &QItemSelectionModel::selectionChanged, &selection_,
                         [this](const QItemSelection& selected, const QItemSelection& deselected) {
                             followChange(selected, deselected);
                         }),
        QObject::connect(
            &list_, &QAbstractItemModel::rowsInserted, &selection_,
            [this](const QModelIndex&, int first, int last) { followAppend(first, last); }),
        QObject::connect(&list_, &QAbstractItemModel::rowsRemoved, &selection_, stale),
        QObject::connect(&list_, &QAbstractItemModel::rowsMoved, &selection_, stale),
        QObject::connect(&list_, &QAbstractItemModel::layoutChanged, &selection_, stale),
        QObject::connect(&list_, &QAbstractItemModel::modelReset, &selection_, stale),
        QObject::connect(&list_, &QAbstractItemModel::columnsInserted, &selection_, stale),
        QObject::connect(&list_, &QAbstractItemModel::columnsRemoved, &selection_, stale),
        QObject::connect(&selection_, &QItemSelectionModel::modelChanged, &selection_, stale)};
}

MessageSelection::~MessageSelection() {
    for (const QMetaObject::Connection& c : std::as_const(connections_))
        QObject::disconnect(c);
}

bool MessageSelection::IsSelected(int position) const {
    if (position < 1 || position > list_.Count())
        return false;
    return selection_.isSelected(list_.index(position - 1, 0));
}

void MessageSelection::SetSelected(int position, bool selected) {
    list_.ShowPendingRows();
    if (position < 1 || position > list_.Count())
        return;
    selection_.select(list_.index(position - 1, 0),
                      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                          QItemSelectionModel::Rows);
}

// Every command acts on all rows the list holds, including those not yet announced.
void MessageSelection::ApplySelectionCommand(int mode) {
    list_.ShowPendingRows();
    switch (mode) {
    case ClearSelection:
        selection_.clearSelection();
        break;
    case SelectAll:
        selectRows(std::vector<bool>(static_cast<size_t>(list_.Count()), true));
        break;
    case InvertSelection: {
        std::vector<bool> rows = selectedRows();
        rows.flip();
        selectRows(rows);
        break;
    }
    case MarkSelected: {
        const std::vector<bool> rows = selectedRows();
        list_.UpdateMarks(
            [&rows](int r, bool checked) { return checked || rows[static_cast<size_t>(r)]; });
        break;
    }
    case ClearMarks:
        list_.UpdateMarks([](int, bool) { return false; });
        break;
    default:
        break;
    }
}

void MessageSelection::ToggleMarksOfSelection() {
    list_.ShowPendingRows();
    const std::vector<bool> rows = selectedRows();
    list_.UpdateMarks(
        [&rows](int r, bool checked) { return rows[static_cast<size_t>(r)] ? !checked : checked; });
}

QString MessageSelection::SelectedRowText() const {
    const QModelIndex current = selection_.currentIndex();
    return current.isValid() ? list_.RowText(current.row() + 1) : QString();
}

// A row counts as selected when its first cell is, as IsSelected() sees it; read from the
// selection's ranges in one pass rather than asking row by row.
std::vector<bool> MessageSelection::selectedRows() const {
    std::vector<bool> rows(static_cast<size_t>(list_.Count()), false);
    if (const std::vector<bool>* bits = wholeRowBits()) {
        std::copy_n(bits->begin(), std::min(bits->size(), rows.size()), rows.begin());
        return rows;
    }
    const QItemSelection ranges = selection_.selection();
    for (const QItemSelectionRange& range : ranges) {
        if (range.model() != &list_ || range.left() > 0)
            continue;
        const int bottom = std::min(range.bottom(), list_.Count() - 1);
        for (int r = std::max(range.top(), 0); r <= bottom; ++r)
            rows[static_cast<size_t>(r)] = true;
    }
    return rows;
}

const std::vector<bool>* MessageSelection::wholeRowBits() const {
    if (bits_ == Bits::Stale)
        makeBits();
    return bits_ == Bits::WholeRows ? &rowBits_ : nullptr;
}

// The bits anew from the selection's ranges, in one pass.
void MessageSelection::makeBits() const {
    const int rows = list_.rowCount();
    const int last = list_.columnCount() - 1;
    rowBits_.assign(static_cast<size_t>(rows), false);
    bits_ = Bits::WholeRows;
    const QItemSelection ranges = selection_.selection();
    for (const QItemSelectionRange& range : ranges) {
        if (range.model() != &list_ || range.left() != 0 || range.right() != last) {
            bits_ = Bits::Cells;
            return;
        }
        const int bottom = std::min(range.bottom(), rows - 1);
        for (int r = std::max(range.top(), 0); r <= bottom; ++r)
            rowBits_[static_cast<size_t>(r)] = true;
    }
}

// A change of whole rows is applied to the bits; anything else has them made anew.
void MessageSelection::followChange(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    if (ownChange_ || bits_ == Bits::Stale)
        return;
    if (bits_ == Bits::Cells) {
        bits_ = Bits::Stale;
        return;
    }
    const int last = list_.columnCount() - 1;
    const auto apply = [this, last](const QItemSelection& ranges, bool value) {
        for (const QItemSelectionRange& range : ranges) {
            if (range.model() != &list_ || range.left() != 0 || range.right() != last ||
                range.top() < 0 || range.bottom() >= static_cast<int>(rowBits_.size())) {
                bits_ = Bits::Stale;
                return;
            }
            std::fill(rowBits_.begin() + range.top(), rowBits_.begin() + range.bottom() + 1, value);
        }
    };
    apply(deselected, false);
    if (bits_ == Bits::WholeRows)
        apply(selected, true);
}

// Rows appended at the end come unselected; rows put in between shift the others.
void MessageSelection::followAppend(int first, int last) {
    if (bits_ == Bits::Stale)
        return;
    if (first != static_cast<int>(rowBits_.size())) {
        bits_ = Bits::Stale;
        return;
    }
    rowBits_.resize(rowBits_.size() + static_cast<size_t>(last - first + 1), false);
}

// With nothing selected there is nothing for the toolkit to track either.
//
// A sort is no selection change: the same messages stay selected, and the toolkit's own way
// through a sort tells nobody either. Both steps keep quiet, so that a view does not take the
// whole selection as changed twice (a view with an assistive tool running lists every selected
// cell for that).
void MessageSelection::holdForSort() {
    heldRows_.clear();
    const std::vector<bool>* bits = wholeRowBits();
    if (!bits || std::find(bits->begin(), bits->end(), true) == bits->end())
        return;
    heldRows_ = *bits;
    const QSignalBlocker quiet(&selection_);
    selection_.clearSelection();
}

void MessageSelection::restoreAfterSort(const QList<int>& newRowOf) {
    if (heldRows_.empty())
        return;
    std::vector<bool> rows(heldRows_.size(), false);
    for (size_t old = 0; old < heldRows_.size() && old < size_t(newRowOf.size()); ++old)
        if (heldRows_[old])
            rows[static_cast<size_t>(newRowOf[static_cast<qsizetype>(old)])] = true;
    heldRows_.clear();
    const QSignalBlocker quiet(&selection_);
    selectRows(rows);
}

// Replaces the selection by the given rows, whole rows, as runs of adjacent rows.
//
// To announce the change Qt intersects and splits the old and the new ranges against each
// other, which takes time in the square of their number. When that number is large (a
// scattered selection on a long list) the old selection is cleared first: two selection
// changes instead of one, each against an empty side and so linear.
void MessageSelection::selectRows(const std::vector<bool>& rows) {
    const int last = list_.columnCount() - 1;
    QItemSelection wanted;
    const int n = static_cast<int>(rows.size());
    for (int r = 0; r < n;) {
        if (!rows[static_cast<size_t>(r)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < n && rows[static_cast<size_t>(end + 1)])
            ++end;
        wanted.append(QItemSelectionRange(list_.index(r, 0), list_.index(end, last)));
        r = end + 1;
    }
    const QItemSelection current = selection_.selection();
    constexpr qsizetype ManyRanges = 256;
    ownChange_ = true;
    if (!current.isEmpty() && !wanted.isEmpty() && current.size() + wanted.size() > ManyRanges)
        selection_.clearSelection();
    selection_.select(wanted, QItemSelectionModel::ClearAndSelect);
    ownChange_ = false;
    rowBits_ = rows;
    rowBits_.resize(static_cast<size_t>(list_.rowCount()), false);
    bits_ = Bits::WholeRows;
}
