#include "list/messagelistview.h"

#include "list/messagecolumns.h"
#include "list/messagelist.h"
#include "list/messageselection.h"
#include "util/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimerEvent>

#include <algorithm>

MessageListView::MessageListView(QWidget* parent)
    : QTreeView(parent) {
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
    QTreeView::setModel(model);
    if (messageList())
        configureColumns();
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
        h->resizeSection(c, TwipsToPixels(column.WidthTwips));
        // The hidden columns cannot be dragged open: they hold only the sort keys.
        if (TwipsToPixels(column.WidthTwips) == 0)
            h->setSectionResizeMode(c, QHeaderView::Fixed);
    }
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    layOutAppendedRows();
    // Enter toggles the marks of the selection, and the key still does what it does in a list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed();
    QTreeView::keyPressEvent(event);
}

void MessageListView::mousePressEvent(QMouseEvent* event) {
    layOutAppendedRows();
    QTreeView::mousePressEvent(event);
}

void MessageListView::selectAll() {
    layOutAppendedRows();
    QTreeView::selectAll();
}

// The tree lays out all its rows and repaints the whole viewport after every insertion. The
// session appends one row per server reply, so on a long mailbox that work would grow with
// every row. Rows appended at the end move no other row, so the view may show them a little
// later: they are laid out together, at most AppendLayoutDelayMs after the first of them, or
// at once when the user acts on the list. Any other change lays out as usual.
void MessageListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    const bool appended = !parent.isValid() && model() && end == model()->rowCount() - 1;
    if (!appended) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
    QAbstractItemView::rowsInserted(parent, start, end);
    if (!appendLayout_.isActive()) {
        firstPendingRow_ = start;
        appendLayout_.start(AppendLayoutDelayMs, this);
    }
    // After a reset the list fills again from the top while the timer still runs.
    firstPendingRow_ = std::min(firstPendingRow_, start);
}

// A row the view has not laid out yet has no place to repaint, and looking for it would
// search every row; the layout to come repaints the whole viewport anyway.
void MessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    if (appendLayout_.isActive() && topLeft.row() >= firstPendingRow_)
        return;
    QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void MessageListView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == appendLayout_.timerId()) {
        layOutAppendedRows();
        return;
    }
    QTreeView::timerEvent(event);
}

void MessageListView::layOutAppendedRows() {
    if (!appendLayout_.isActive())
        return;
    appendLayout_.stop();
    firstPendingRow_ = -1;
    scheduleDelayedItemsLayout();
    executeDelayedItemsLayout();
}
