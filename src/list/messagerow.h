#pragma once

#include <QString>

#include <array>

// One row of the message list: the message number as the row text, eight sub-items and the
// mark for deletion. Column k of the list shows sub-item k (column 0 the row text).
struct MessageRow {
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

    QString Text;
    std::array<QString, LastSubItem + 1> SubItems; // index 1 to 8; index 0 unused
    bool Checked = false;
    // The subject as the list shows and sorts it: decoded, as far as the cell shows it (the
    // start of a longer one, a little more than MessageList::DisplayLength characters). Shares
    // the sub-item's text when decoding changes nothing.
    QString ReadableSubject;
    // The whole From and To values as received, of which the sub-items hold the address.
    QString SenderHeader;
    QString RecipientHeader;
};
