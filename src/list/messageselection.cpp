#include "list/messageselection.h"

#include "list/messagelist.h"

#include <QItemSelectionModel>

MessageSelection::MessageSelection(MessageList& list, QItemSelectionModel& selection)
    : list_(list)
    , selection_(selection) {}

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
