#include "list/messageselection.h"

#include "list/messagelist.h"

#include <QItemSelectionModel>

#include <algorithm>

MessageSelection::MessageSelection(MessageList& list, QItemSelectionModel& selection)
    : list_(list)
    , selection_(selection) {
    sortStarts_ = QObject::connect(&list_, &MessageList::rowsAboutToBeSorted, &selection_,
                                   [this] { holdForSort(); });
    sortEnds_ =
        QObject::connect(&list_, &MessageList::rowsSorted, &selection_,
                         [this](const QList<int>& newRowOf) { restoreAfterSort(newRowOf); });
}

MessageSelection::~MessageSelection() {
    QObject::disconnect(sortStarts_);
    QObject::disconnect(sortEnds_);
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

// Whether the selection consists of whole rows only, as the view selects them; a selection of
// single cells is left to the toolkit.
bool MessageSelection::onlyWholeRowsSelected() const {
    const int last = list_.columnCount() - 1;
    const QItemSelection ranges = selection_.selection();
    return std::all_of(ranges.begin(), ranges.end(), [this, last](const QItemSelectionRange& r) {
        return r.model() == &list_ && r.left() == 0 && r.right() == last;
    });
}

// With nothing selected there is nothing for the toolkit to track either.
void MessageSelection::holdForSort() {
    heldRows_.clear();
    if (!selection_.hasSelection() || !onlyWholeRowsSelected())
        return;
    heldRows_ = selectedRows();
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
    if (!current.isEmpty() && !wanted.isEmpty() && current.size() + wanted.size() > ManyRanges)
        selection_.clearSelection();
    selection_.select(wanted, QItemSelectionModel::ClearAndSelect);
}
