#pragma once

#include <QString>

#include <vector>

class MessageList;
class QItemSelectionModel;

// The user's selection of rows and the commands that act on selection and marks. The
// selection lives in the selection model (the view's, or a bare one without a display); the
// marks live in the list. The two are independent: selection commands never touch a mark,
// marking commands never change the selection, and neither moves the focus row.
//
// Every command is one selection change or one pass over the marks with a single change
// notice, so it stays quick on long lists.
class MessageSelection {
public:
    // Modes of ApplySelectionCommand, one per button under the list.
    enum Mode {
        ClearSelection = 1,  // "Aus&wahl löschen"
        SelectAll = 2,       // "&Alle auswählen"
        InvertSelection = 3, // "Auswahl &umkehren"
        MarkSelected = 4,    // "Auswahl der &Markierung hinzufügen"
        ClearMarks = 5,      // "Mar&kierung löschen"
    };

    MessageSelection(MessageList& list, QItemSelectionModel& selection);

    // Positions are 1-based; out of range reads as not selected and is ignored when writing.
    bool IsSelected(int position) const;
    void SetSelected(int position, bool selected);

    // A mode outside 1 to 5 does nothing.
    void ApplySelectionCommand(int mode);
    // Turns over the mark of every selected row (the Enter key in the list).
    void ToggleMarksOfSelection();

    // The text of the row with the focus; empty when no row has it.
    QString SelectedRowText() const;

    MessageList& list() const { return list_; }
    QItemSelectionModel& selectionModel() const { return selection_; }

private:
    std::vector<bool> selectedRows() const;
    void selectRows(const std::vector<bool>& rows);

    MessageList& list_;
    QItemSelectionModel& selection_;
};
