#pragma once

#include "list/messageselection.h"

#include <optional>

// The five buttons under the message list (Btn 2 to 6), from left to right, and the selection
// command each passes.
struct SelectionButton {
    int index; // in the button array Btn
    MessageSelection::Mode mode;
    const char* caption; // UTF-8
    int left;            // twips, in Frame4
    int width;           // twips
};

inline constexpr SelectionButton SelectionButtons[] = {
    {6, MessageSelection::ClearMarks, "Mar&kierung löschen", 0, 1575},
    {5, MessageSelection::MarkSelected, "Auswahl der &Markierung hinzufügen", 1620, 2775},
    {2, MessageSelection::ClearSelection, "Aus&wahl löschen", 4440, 1455},
    {3, MessageSelection::SelectAll, "&Alle auswählen", 5940, 1335},
    {4, MessageSelection::InvertSelection, "Auswahl &umkehren", 7320, 1695},
};

// The command of a selection button; none for any other button.
constexpr std::optional<MessageSelection::Mode> SelectionModeOfButton(int index) {
    for (const SelectionButton& button : SelectionButtons)
        if (button.index == index)
            return button.mode;
    return std::nullopt;
}
