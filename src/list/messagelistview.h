#pragma once

#include <QTreeView>

#include <memory>

class MessageCellDelegate;
class MessageList;
class MessageSelection;

// The report-style view of the message list: one line per row with a check box in front,
// whole rows selected, several at a time. It never sorts by itself and never edits a cell;
// header clicks, Enter and double clicks are passed on as signals for the main window; Space
// turns the mark of the focus row over, whichever of its cells has the focus. The
// header shows the list's sort column and order while its sorting is on.
//
// A double click anywhere in the list counts, also below the last row; a click there keeps the
// selection, so the row the user chose can still be previewed.
//
// A row is drawn selected or not by one look at the selection's bit for that row, where the
// toolkit asks the selection about every cell, walking all of its ranges each time: with
// tens of thousands of rows selected here and there, that alone made every repaint slow. The
// row with the focus, the row under the pointer and any selection of single cells are drawn
// by the toolkit itself.
class MessageListView : public QTreeView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget* parent = nullptr);
    ~MessageListView() override;

    // With a MessageList the columns get their headers' widths, and selection() works on it.
    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

    MessageList* messageList() const;
    // The selection and marking commands on this view's list and selection; null until a
    // MessageList is set as the model.
    MessageSelection* selection() const { return selection_.get(); }
    // The text of the row with the focus; empty when no row has it.
    QString selectedRowText() const;

    void selectAll() override;
    void doItemsLayout() override;

    // What the cell shows when the pointer rests on it: the decoded text the list offers for
    // it, or else its whole text when the cell is too narrow for it; empty otherwise. Plain
    // text: it is shown as such, never as rich text.
    QString toolTipFor(const QModelIndex& index) const;
    // The width the check box takes in front of a row's text.
    int checkIndicatorExtent() const;

signals:
    void columnClicked(int column1Based);
    void enterPressed();
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void drawPlainRow(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index, bool selected) const;
    void setCellState(QStyleOptionViewItem& opt, QStyle::State state, bool selected,
                      const QModelIndex& cell) const;
    void toggleCurrentMark();
    void configureColumns();
    void showSortState();
    void showPendingRows();

    // Rows appended below the last one laid out, from this row on; -1 when none. A listing
    // appends rows in batches, mostly below the visible ones: nothing in sight changes then but
    // the scroll bar. Any other change of the rows since the last layout redraws them all.
    int appendedFrom_ = -1;
    bool rowsRearranged_ = false;
    QList<QMetaObject::Connection> modelWatch_;
    std::unique_ptr<MessageSelection> selection_;
    MessageCellDelegate* cells_;
    // The cell under the pointer, as the toolkit tracks it for drawing.
    QPersistentModelIndex hover_;
};
