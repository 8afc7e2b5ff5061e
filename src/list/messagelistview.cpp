#include "list/messagelistview.h"

#include "list/messagecolumns.h"
#include "list/messagelist.h"
#include "list/messageselection.h"
#include "util/twips.h"

#include <QHeaderView>
#include <QKeyEvent>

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
    showPendingRows();
    // Enter toggles the marks of the selection, and the key still does what it does in a list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit enterPressed();
    QTreeView::keyPressEvent(event);
}

void MessageListView::mousePressEvent(QMouseEvent* event) {
    showPendingRows();
    QTreeView::mousePressEvent(event);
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
