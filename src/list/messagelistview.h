#pragma once

#include <QTreeView>

// The report-style view of the message list: one line per row, several rows selectable.
class MessageListView : public QTreeView {
    Q_OBJECT
public:
    explicit MessageListView(QWidget* parent = nullptr);
};
