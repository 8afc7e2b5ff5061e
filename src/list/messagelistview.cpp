#include "list/messagelistview.h"

#include "list/messagecolumns.h"
#include "list/messagelist.h"
#include "list/messageselection.h"
#include "util/twips.h"

#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace {

// Where the i-th shown section lies in its row, as the toolkit tells the style.
QStyleOptionViewItem::ViewItemPosition PositionInRow(const QList<int>& sections, qsizetype i,
                                                     int treeSection, int count) {
    const int section = sections[i];
    const int next = i + 1 < sections.size() ? sections[i + 1] : -1;
    const int previous = i > 0 ? sections[i - 1] : -1;
    if (count == 1 || (next == 0 && previous == -1) || (section == 0 && next == -1))
        return QStyleOptionViewItem::OnlyOne;
    if (section == treeSection || (next != 0 && previous == -1))
        return QStyleOptionViewItem::Beginning;
    if (next == 0 || next == -1)
        return QStyleOptionViewItem::End;
    return QStyleOptionViewItem::Middle;
}

} // namespace

// The ordinary cell painter, with its option set-up open to the view, which asks it how a cell
// is laid out.
class MessageCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
    using QStyledItemDelegate::QStyledItemDelegate;
};

MessageListView::MessageListView(QWidget* parent)
    : QTreeView(parent)
    , cells_(new MessageCellDelegate(this)) {
    setItemDelegate(cells_);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);

    QHeaderView* h = header();
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setSectionsClickable(true);
    h->setSectionsMovable(false);
    h->setSortIndicatorShown(false);
    // The last column holds a sort key; stretched it would show it.
    h->setStretchLastSection(false);
    connect(h, &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { emit columnClicked(logicalIndex + 1); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowDoubleClicked(); });
}

MessageListView::~MessageListView() = default;

void MessageListView::setModel(QAbstractItemModel* model) {
    if (MessageList* old = messageList())
        disconnect(old, &MessageList::sortStateChanged, this, nullptr);
    QTreeView::setModel(model);
    for (const QMetaObject::Connection& c : std::as_const(modelWatch_))
        disconnect(c);
    modelWatch_.clear();
    appendedFrom_ = -1;
    rowsRearranged_ = true;
    if (model) {
        const auto rearranged = [this] { rowsRearranged_ = true; };
        modelWatch_ = {
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, rearranged),
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, rearranged),
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, rearranged),
            connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, rearranged),
            connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, rearranged),
            connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, rearranged),
            connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, rearranged)};
    }
    if (MessageList* list = messageList()) {
        configureColumns();
        connect(list, &MessageList::sortStateChanged, this, &MessageListView::showSortState);
    }
    showSortState();
}

void MessageListView::setSelectionModel(QItemSelectionModel* selectionModel) {
    QTreeView::setSelectionModel(selectionModel);
    selection_.reset();
    if (MessageList* list = messageList())
        selection_ = std::make_unique<MessageSelection>(*list, *this->selectionModel());
}

MessageList* MessageListView::messageList() const {
    return qobject_cast<MessageList*>(model());
}

QString MessageListView::selectedRowText() const {
    return selection_ ? selection_->SelectedRowText() : QString();
}

void MessageListView::configureColumns() {
    QHeaderView* h = header();
    for (int c = 0; c < MessageColumnCount; ++c) {
        const MessageColumn& column = MessageColumns[static_cast<size_t>(c)];
        // The design width of "Nr.:" is for its text; the check box comes on top, so that
        // numbers from 100 up show in full.
        const int extra = c == 0 ? checkIndicatorExtent() : 0;
        h->resizeSection(c, TwipsToPixels(column.WidthTwips) + extra);
        // The hidden columns cannot be dragged open: they hold only the sort keys.
        if (TwipsToPixels(column.WidthTwips) == 0)
            h->setSectionResizeMode(c, QHeaderView::Fixed);
    }
}

// The sort column is the first whose key is the list's; several columns share the hidden keys.
void MessageListView::showSortState() {
    const MessageList* list = messageList();
    int section = -1;
    if (list && list->SortingOn())
        for (int c = 0; c < MessageColumnCount && section < 0; ++c)
            if (MessageColumns[static_cast<size_t>(c)].SortKey == list->SortKey())
                section = c;
    header()->setSortIndicatorShown(section >= 0);
    if (section >= 0)
        header()->setSortIndicator(section, list->SortOrder());
}

int MessageListView::checkIndicatorExtent() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(0, 0, 1000, 20);
    option.features = QStyleOptionViewItem::HasDisplay;
    const int plain = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).left();
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const int checked = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).left();
    return std::max(0, checked - plain);
}

QString MessageListView::toolTipFor(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    const QString decoded = index.data(Qt::ToolTipRole).toString();
    if (!decoded.isEmpty())
        return decoded;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    cells_->initStyleOption(&option, index);
    if (option.text.isEmpty())
        return {};
    // The style draws the text inside its rectangle less a margin at either side.
    const QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = textRect.width() - 2 * margin;
    return option.fontMetrics.horizontalAdvance(option.text) > room ? option.text : QString();
}

bool MessageListView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hover_ = QPersistentModelIndex();
        break;
    default:
        break;
    }
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = toolTipFor(index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Server data: shown as plain text, whatever it looks like.
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal),
                           viewport(), visualRect(index));
    }
    return true;
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    showPendingRows();
    // Enter toggles the marks of the selection, and the key still does what it does in a list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed();
    // Space toggles the mark of the focus row from any column, not only on its check box;
    // Ctrl+Space toggles the row's selection, as it does in any list, also on the check box.
    if (event->key() == Qt::Key_Space) {
        if (event->modifiers() & Qt::ControlModifier) {
            if (currentIndex().isValid())
                selectionModel()->select(currentIndex(),
                                         QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        } else {
            toggleCurrentMark();
        }
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void MessageListView::toggleCurrentMark() {
    MessageList* list = messageList();
    const QModelIndex current = currentIndex();
    if (!list || !current.isValid())
        return;
    const int position = current.row() + 1;
    list->SetChecked(position, !list->IsChecked(position));
}

void MessageListView::mousePressEvent(QMouseEvent* event) {
    showPendingRows();
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

// A double click on a row is reported through doubleClicked; one beside the rows here.
void MessageListView::mouseDoubleClickEvent(QMouseEvent* event) {
    showPendingRows();
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    QTreeView::mouseDoubleClickEvent(event);
    if (!onRow && event->button() == Qt::LeftButton)
        emit rowDoubleClicked();
}

void MessageListView::selectAll() {
    showPendingRows();
    QTreeView::selectAll();
}

// The user acts on the rows as they are: rows the list has not announced yet come first.
void MessageListView::showPendingRows() {
    if (MessageList* list = messageList())
        list->ShowPendingRows();
}

// Qt redraws a selection change as the union of every changed range's screen area, which takes
// time in the square of the ranges: inverting a scattered selection on a long list would take
// far longer than redrawing the visible rows, which is what a change of many ranges does here.
// An assistive tool still hears of every change.
void MessageListView::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    constexpr qsizetype ManyRanges = 64;
    if (selected.size() + deselected.size() <= ManyRanges || QAccessible::isActive()) {
        QTreeView::selectionChanged(selected, deselected);
        return;
    }
    viewport()->update();
}

void MessageListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    if (!parent.isValid() && end == model()->rowCount() - 1)
        appendedFrom_ = appendedFrom_ < 0 ? start : std::min(appendedFrom_, start);
    else
        rowsRearranged_ = true;
    QTreeView::rowsInserted(parent, start, end);
}

// The toolkit redraws every visible row after a new layout. When rows were only appended and
// all of them lie below the visible area, the layout is made without that: the rows in sight
// stay as drawn, the scroll bar follows.
void MessageListView::doItemsLayout() {
    const int appendedFrom = rowsRearranged_ ? -1 : appendedFrom_;
    appendedFrom_ = -1;
    rowsRearranged_ = false;
    if (appendedFrom < 0 || !model()) {
        QTreeView::doItemsLayout();
        return;
    }
    // Set directly: setUpdatesEnabled(true) would repaint the whole viewport afterwards.
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, true);
    QTreeView::doItemsLayout();
    viewport()->setAttribute(Qt::WA_UpdatesDisabled, false);
    if (visualRect(model()->index(appendedFrom, 0)).top() < viewport()->height())
        viewport()->update();
}

void MessageListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const std::vector<bool>* rows = selection_ ? selection_->wholeRowBits() : nullptr;
    const int row = index.row();
    const bool plain = rows && !index.parent().isValid() && row != currentIndex().row() &&
                       row != hover_.row() && !rootIsDecorated() && !alternatingRowColors() &&
                       !isFirstColumnSpanned(row, {});
    if (!plain) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    drawPlainRow(painter, option, index,
                 static_cast<size_t>(row) < rows->size() && (*rows)[static_cast<size_t>(row)]);
}

// A cell's state and colour group as the toolkit draws it: selected as given, never under the
// pointer, disabled where the model says so.
void MessageListView::setCellState(QStyleOptionViewItem& opt, QStyle::State state, bool selected,
                                   const QModelIndex& cell) const {
    opt.state = state;
    opt.state.setFlag(QStyle::State_Selected, selected);
    opt.state.setFlag(QStyle::State_MouseOver, false);
    if (!(state & QStyle::State_Enabled))
        return;
    QPalette::ColorGroup group = QPalette::Inactive;
    if (!(model()->flags(cell) & Qt::ItemIsEnabled)) {
        opt.state &= ~QStyle::State_Enabled;
        group = QPalette::Disabled;
    } else if (opt.state & QStyle::State_Active) {
        group = QPalette::Active;
    }
    opt.palette.setCurrentColorGroup(group);
}

// Draws a top-level row without the focus or the pointer on it exactly as the toolkit does
// (QTreeView::drawRow), its selected state given: each cell's background panel, then the cell
// itself through its delegate, in the header's visual order.
void MessageListView::drawPlainRow(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index, bool selected) const {
    const QHeaderView* h = header();
    QList<int> sections;
    for (int visual = 0; visual < h->count(); ++visual)
        if (!h->isSectionHidden(h->logicalIndex(visual)))
            sections.append(h->logicalIndex(visual));
    const int treeSection = treePosition() < 0 ? h->logicalIndex(0) : treePosition();
    const bool reverse = isRightToLeft();
    const QStyle::State state = option.state;
    const int y = option.rect.y();
    const int height = option.rect.height();

    QStyleOptionViewItem opt = option;
    opt.showDecorationSelected =
        (selectionBehavior() & QAbstractItemView::SelectRows) || option.showDecorationSelected;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const int section = sections[i];
        const QModelIndex cell = model()->index(index.row(), section, index.parent());
        if (!cell.isValid())
            continue;
        const int position = columnViewportPosition(section);
        const int width = h->sectionSize(section);
        opt.viewItemPosition = PositionInRow(sections, i, treeSection, h->count());
        setCellState(opt, state, selected, cell);

        const QStyle::State cellState = opt.state;
        opt.state &= ~QStyle::State_Selected;
        if (section == treeSection) {
            // The branch area of a top-level row without root decoration is empty; its panel
            // is drawn all the same, with the style's own choice of a selected decoration.
            const bool showDecorationSelected = opt.showDecorationSelected;
            opt.state = cellState;
            opt.rect = QRect(reverse ? position + width : position, y, 0, height);
            opt.showDecorationSelected =
                style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, this);
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
            opt.state &= ~QStyle::State_Selected;
            opt.showDecorationSelected = showDecorationSelected;
        }
        opt.rect = QRect(position, y, width, height);
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opt, painter, this);
        opt.state = cellState;
        itemDelegateForIndex(cell)->paint(painter, opt, cell);
    }
}
