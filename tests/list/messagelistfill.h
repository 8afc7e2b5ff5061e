#pragma once

#include "list/messagelist.h"
#include "util/kvsammlung2divfu.h"

#include <QList>
#include <QStringList>

#include <functional>

// One message as the step machine reads it: LIST gives number and size, TOP the header.
struct TestMessage {
    int number;
    qint32 size;
    QString from;
    QString to;
    QString subject;
    QString date;
};

// Adds the messages in the order given, the way the step machine does: the row at the
// position of its number, the sort keys at once, the header fields afterwards.
inline void FillLikeSession(MessageList& list, const QList<TestMessage>& messages) {
    for (const TestMessage& m : messages) {
        const int n = m.number;
        list.AddRow(n, QString::number(n));
        list.SetSubItem(n, MessageRow::NumberSortKey, KVSAMMLUNG2DIVFU::HexText(n, 8));
        list.SetSubItem(n, MessageRow::Size, QString::number(m.size));
        list.SetSubItem(n, MessageRow::SizeSortKey, KVSAMMLUNG2DIVFU::HexText(m.size, 8));
        list.SetSubItem(n, MessageRow::Subject, m.subject);
        list.SetSubItem(n, MessageRow::Sender, m.from);
        list.SetSubItem(n, MessageRow::Recipient, m.to);
        list.SetSubItem(n, MessageRow::Date, m.date);
    }
}

// The row texts (message numbers) in display order.
inline QStringList RowTexts(const MessageList& list) {
    QStringList texts;
    for (int i = 1; i <= list.Count(); ++i)
        texts << list.RowText(i);
    return texts;
}

// Positions given as characters: "10100" for five rows of which the first and third are set.
inline QString Flags(int count, const std::function<bool(int)>& isSet) {
    QString flags;
    for (int i = 1; i <= count; ++i)
        flags += isSet(i) ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}
