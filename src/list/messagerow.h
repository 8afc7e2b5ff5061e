#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>

// One row of the message list: the message number as the row text, eight sub-items and the
// mark for deletion. Column k of the list shows sub-item k (column 0 the row text).
//
// The row's texts lie one after another in one string, each found by where it ends: a row holds
// a dozen short texts, and a string of its own for each would cost more in bookkeeping than in
// characters (a mailbox of 50,000 messages is 50,000 rows).
class MessageRow {
public:
    enum SubItemNumber : int {
        Sender = 1,        // the From header, reduced to its address
        Recipient = 2,     // the To header, reduced to its address
        Subject = 3,       // the Subject header as received (unfolded)
        Date = 4,          // the Date header as received
        Size = 5,          // the size in octets, decimal
        Unused = 6,        // never filled
        NumberSortKey = 7, // the message number in hexadecimal, eight digits
        SizeSortKey = 8,   // the size in hexadecimal, eight digits
    };
    static constexpr int FirstSubItem = Sender;
    static constexpr int LastSubItem = SizeSortKey;
    // A sort key names a sub-item, or this for the row text.
    static constexpr int TextSortKey = 0;

    // The texts of a row: the row text, the sub-items under their own numbers, and the texts
    // kept beside them.
    enum Field : int {
        RowText = 0,
        SenderHeader = LastSubItem + 1, // the whole From value as received
        RecipientHeader,                // the whole To value as received
        ReadableSender,                 // what the cells of "Von:", "An:" and "Betreff:" show
        ReadableRecipient,              // where that differs from the sub-item: decoded text
        ReadableSubject,
        UniqueId, // the server's unique id of the message (UIDL); empty where it gave none
        FieldCount
    };
    // The sub-items whose cells show a readable text of their own, and are sorted by it in the
    // order of the language.
    static constexpr int FirstReadable = Sender;
    static constexpr int LastReadable = Subject;
    static constexpr int ReadableField(int subItem) {
        return ReadableSender + subItem - FirstReadable;
    }

    QStringView field(int f) const {
        const quint32 begin = f == 0 ? 0 : ends_[static_cast<size_t>(f - 1)];
        return QStringView(texts_).sliced(begin, ends_[static_cast<size_t>(f)] - begin);
    }
    void setField(int f, QStringView value);

    // What the cell of sub-item k (FirstReadable to LastReadable) shows: its readable text
    // where one was set, else the sub-item itself.
    QStringView shown(int k) const {
        return readableSet_ & (1u << k) ? field(ReadableField(k)) : field(k);
    }
    void setReadable(int k, QStringView readable);

    bool Checked = false;
    // The collation keys (CollationKeys) of what the cells of sub-items FirstReadable to
    // LastReadable show.
    std::array<QByteArray, LastReadable - FirstReadable + 1> SortKeys;

private:
    QString texts_;
    std::array<quint32, FieldCount> ends_{}; // a reply is far shorter than 4 G characters
    quint8 readableSet_ = 0;
};
