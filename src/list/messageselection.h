#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <vector>

class MessageList;
class QItemSelection;
class QItemSelectionModel;

// The user's selection of rows and the commands that act on selection and marks. The
// selection lives in the selection model (the view's, or a bare one without a display); the
// marks live in the list. The two are independent: selection commands never touch a mark,
// marking commands never change the selection, and neither moves the focus row.
//
// Every command is one selection change or one pass over the marks with a single change
// notice, so it stays quick on long lists. Through a sort of the list the selection of whole
// rows is held aside and given back in the rows' new places: the toolkit would track every
// selected row with an index of its own and rebuild its ranges from them, which takes several
// times as long as the sort itself once many rows are selected.
//
// The selection is also kept as one bit per row, for drawing and for the commands: the
// toolkit answers "is this cell selected?" by walking every range of the selection, and a
// scattered selection of a long list has tens of thousands of them. The bits follow each
// selection change by its changed ranges, rows appended at the end, and this class's own
// changes; any other change of the rows has them made anew, once, when next asked for.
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
    ~MessageSelection();
    MessageSelection(const MessageSelection&) = delete;
    MessageSelection& operator=(const MessageSelection&) = delete;

    // Positions are 1-based; out of range reads as not selected and is ignored when writing.
    bool IsSelected(int position) const;
    void SetSelected(int position, bool selected);

    // A mode outside 1 to 5 does nothing.
    void ApplySelectionCommand(int mode);
    // Turns over the mark of every selected row (the Enter key in the list).
    void ToggleMarksOfSelection();

    // The text of the row with the focus; empty when no row has it.
    QString SelectedRowText() const;

    // The selection as one bit per row of the model (0-based); null while it holds anything but
    // whole rows (single cells chosen through the selection model).
    const std::vector<bool>* wholeRowBits() const;

    MessageList& list() const { return list_; }
    QItemSelectionModel& selectionModel() const { return selection_; }

private:
    // What the bits hold: nothing valid, the whole-row selection, or the news that the selection
    // holds single cells.
    enum class Bits { Stale, WholeRows, Cells };

    std::vector<bool> selectedRows() const;
    void makeBits() const;
    void followChange(const QItemSelection& selected, const QItemSelection& deselected);
    void followAppend(int first, int last);
    void selectRows(const std::vector<bool>& rows);
    void holdForSort();
    void restoreAfterSort(const QList<int>& newRowOf);

    MessageList& list_;
    QItemSelectionModel& selection_;
    std::vector<bool> heldRows_; // the selection held aside during a sort; empty otherwise
    mutable std::vector<bool> rowBits_;
    mutable Bits bits_ = Bits::Stale;
    bool ownChange_ = false; // the selection is being changed here, the bits set here too
    QList<QMetaObject::Connection> connections_;
};
