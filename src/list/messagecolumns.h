#pragma once

#include <array>

// The nine columns of the message list, in display order. The width is the design width in
// twips; the last three columns hold nothing the user needs (an unused cell and the two
// hexadecimal sort keys) and are too narrow to be seen.
struct MessageColumn {
    const char* Header; // UTF-8
    int WidthTwips;
    int SortKey; // 0 = the row text, k = sub-item k
};

inline constexpr int MessageColumnCount = 9;

inline constexpr std::array<MessageColumn, MessageColumnCount> MessageColumns = {{
    {"Nr.:", 600, 7},
    {"Von:", 1440, 1},
    {"An:", 1440, 2},
    {"Betreff:", 3000, 3},
    {"Erhalten", 1440, 4},
    {"Größe:", 800, 8},
    {"", 0, 6},
    {"", 0, 7},
    {"", 9, 8},
}};
