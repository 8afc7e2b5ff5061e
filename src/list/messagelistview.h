#pragma once

#include <QTreeView>

#include <memory>

class MessageList;
class MessageSelection;

// The report-style view of the message list: one line per row with a check box in front,
// whole rows selected, several at a time. It never sorts by itself and never edits a cell;
// header clicks, Enter and double clicks are passed on as signals for the main window.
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

signals:
    void columnClicked(int column1Based);
    void enterPressed();
    void rowDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void configureColumns();
    void showPendingRows();

    std::unique_ptr<MessageSelection> selection_;
};
