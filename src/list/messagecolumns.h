#pragma once

#include "list/messagerow.h"

#include <array>

// The nine columns of the message list, in display order. The width is the design width in
// twips; the last three columns hold nothing the user needs (an unused cell and the two
// hexadecimal sort keys) and are too narrow to be seen.
struct MessageColumn {
    const char* Header; // UTF-8
    int WidthTwips;
    int SortKey; // MessageRow::TextSortKey, or a sub-item
};

// Column 0 shows the row text, column k sub-item k.
inline constexpr int MessageColumnCount = MessageRow::LastSubItem + 1;

inline constexpr std::array<MessageColumn, MessageColumnCount> MessageColumns = {{
    {"Nr.:", 600, MessageRow::NumberSortKey},
    {"Von:", 1440, MessageRow::Sender},
    {"An:", 1440, MessageRow::Recipient},
    {"Betreff:", 3000, MessageRow::Subject},
    {"Erhalten", 1440, MessageRow::Date},
    {"Größe:", 800, MessageRow::SizeSortKey},
    {"", 0, MessageRow::Unused},
    {"", 0, MessageRow::NumberSortKey},
    {"", 9, MessageRow::SizeSortKey},
}};
