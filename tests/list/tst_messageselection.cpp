/*
 * Exercises MessageSelection, which sits between a MessageList and a QItemSelectionModel with no
 * view attached. Each test builds a SelectionFixture and sets selection and marks from strings of
 * '0' and '1', where character i-1 stands for row i. It then runs a command, a sort or a model
 * change, and reads the flags back as strings. The checks cover the numbered selection commands
 * and the toggling of marks, their change notices, how selection and focus follow messages through
 * sorts, the text of the focus row, and the whole-row bit vector that the selection keeps in step
 * with the model.
 */
#include "list/messagelist.h"
#include "list/messageselection.h"
#include "messagelistfill.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

namespace {

// A list of `count` rows without a view, selection and marks set from flag strings.
struct SelectionFixture {
    // Adds rows 1 to count with their own number as text, so a row's text tells which message sits
    // there after a sort; count 0 leaves the list empty.
    explicit SelectionFixture(int count) {
        for (int n = 1; n <= count; ++n)
            list.AddRow(n, QString::number(n));
        list.ShowPendingRows();
    }
    // Row numbers are 1-based, so both strings need at least Count() characters; with "11010" on
    // five rows, rows 1, 2 and 4 become selected. Each row's selection and mark are set in the
    // same pass.
    void set(const QString& selected, const QString& marked) {
        for (int i = 1; i <= list.Count(); ++i) {
            selection.SetSelected(i, selected[i - 1] == QLatin1Char('1'));
            list.SetChecked(i, marked[i - 1] == QLatin1Char('1'));
        }
    }
    // Reads the selection back in the same string form that set takes, one character per 1-based
    // row, so results compare directly with expected strings such as "00101".
    QString selected() const {
        return Flags(list.Count(), [this](int i) { return selection.IsSelected(i); });
    }
    QString marked() const {
        return Flags(list.Count(), [this](int i) { return list.IsChecked(i); });
    }

    // Declared before model and selection, which are built from it in declaration order; moving it
    // below them would hand them a list not yet constructed.
    MessageList list;
    QItemSelectionModel model{&list};
    // Takes both the list and the selection model and answers for rows by 1-based number, while
    // the model itself uses 0-based rows.
    MessageSelection selection{list, model};
};

// Four messages whose sizes put them in the order 2 3 1 4.
const QList<TestMessage> FourBySize = {{1, 300, "", "", "", ""},
                                       {2, 100, "", "", "", ""},
                                       {3, 200, "", "", "", ""},
                                       {4, 400, "", "", "", ""}};

// The table's stand-in for ToggleMarksOfSelection: the character code of Enter.
constexpr int EnterKey = 13;

} // namespace

// QTest runs each private slot as one test function; commands_data feeds commands one row at a
// time.
class TestMessageSelection : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void enterTwiceRestores();
    void emptyListDoesNothing();
    void singleRowSelection();
    void invertScatteredSelectionOnLongList();
    void selectionAndFocusFollowTheirRowsWhenSorted();
    void scatteredSelectionFollowsItsRowsThroughSorts();
    void sortIsNoSelectionChange();
    void selectedRowTextIsTheFocusRow();
    void rowBitsFollowEveryChange();
};

// Each row gives a command mode, the flag strings before it and the flags expected after it on a
// five-row list. For mode 3, selected 11010 inverts to 00101 while marks 10000 stay. Mode 4 ORs
// the selection into the marks, so 11000 with 00101 gives 11101. Enter XORs them, so 11100 with
// 10001 gives 01101. Modes 0, 6 and -1 lie outside 1 to 5 and change nothing.
void TestMessageSelection::commands_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("selectedBefore");
    QTest::addColumn<QString>("markedBefore");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<QString>("markedAfter");

    QTest::newRow("1 clear selection: marks stay") << 1 << "11010"
                                                   << "10001"
                                                   << "00000"
                                                   << "10001";
    QTest::newRow("1 clear selection: nothing selected") << 1 << "00000"
                                                         << "01000"
                                                         << "00000"
                                                         << "01000";
    QTest::newRow("2 select all: marks stay") << 2 << "01000"
                                              << "00110"
                                              << "11111"
                                              << "00110";
    QTest::newRow("2 select all: already all") << 2 << "11111"
                                               << "00000"
                                               << "11111"
                                               << "00000";
    QTest::newRow("3 invert") << 3 << "11010"
                              << "10000"
                              << "00101"
                              << "10000";
    QTest::newRow("3 invert nothing selected: all") << 3 << "00000"
                                                    << "00000"
                                                    << "11111"
                                                    << "00000";
    QTest::newRow("3 invert all: none") << 3 << "11111"
                                        << "01010"
                                        << "00000"
                                        << "01010";
    QTest::newRow("4 add selection to marks") << 4 << "11000"
                                              << "00101"
                                              << "11000"
                                              << "11101";
    QTest::newRow("4 unselected rows keep their marks") << 4 << "00100"
                                                        << "11011"
                                                        << "00100"
                                                        << "11111";
    QTest::newRow("4 nothing selected: no change") << 4 << "00000"
                                                   << "10100"
                                                   << "00000"
                                                   << "10100";
    QTest::newRow("5 clear marks, selected or not") << 5 << "01000"
                                                    << "11011"
                                                    << "01000"
                                                    << "00000";
    QTest::newRow("Enter: turns marks of selected rows") << EnterKey << "11100"
                                                         << "10001"
                                                         << "11100"
                                                         << "01101";
    QTest::newRow("Enter: nothing selected") << EnterKey << "00000"
                                             << "10001"
                                             << "00000"
                                             << "10001";
    QTest::newRow("mode 0 does nothing") << 0 << "01100"
                                         << "10010"
                                         << "01100"
                                         << "10010";
    QTest::newRow("mode 6 does nothing") << 6 << "01100"
                                         << "10010"
                                         << "01100"
                                         << "10010";
    QTest::newRow("mode -1 does nothing") << -1 << "01100"
                                          << "10010"
                                          << "01100"
                                          << "10010";
}

// Runs one data row and checks that only the expected flags moved, while row order, focus and
// whole-row selection stay as they must.
void TestMessageSelection::commands() {
    QFETCH(int, mode);
    QFETCH(QString, selectedBefore);
    QFETCH(QString, markedBefore);
    QFETCH(QString, selectedAfter);
    QFETCH(QString, markedAfter);

    SelectionFixture f(5);
    f.set(selectedBefore, markedBefore);
    // Focus sits on row 4 (model row 3) without selecting it, so the check after the command shows
    // that the command leaves focus alone.
    f.model.setCurrentIndex(f.list.index(3, 0), QItemSelectionModel::NoUpdate);
    // The spies start after set, so they count only the notices sent by the command itself.
    QSignalSpy selectionChanged(&f.model, &QItemSelectionModel::selectionChanged);
    QSignalSpy dataChanged(&f.list, &QAbstractItemModel::dataChanged);

    // EnterKey picks ToggleMarksOfSelection; every other mode, including the out-of-range ones,
    // goes to ApplySelectionCommand.
    if (mode == EnterKey)
        f.selection.ToggleMarksOfSelection();
    else
        f.selection.ApplySelectionCommand(mode);

    QCOMPARE(f.selected(), selectedAfter);
    QCOMPARE(f.marked(), markedAfter);
    QCOMPARE(RowTexts(f.list), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(f.model.currentIndex(), f.list.index(3, 0));
    // One change notice at most, and none when nothing changed.
    QCOMPARE(selectionChanged.count(), selectedBefore == selectedAfter ? 0 : 1);
    // A change to several marks must arrive as a single dataChanged notice, not one per row.
    QCOMPARE(dataChanged.count(), markedBefore == markedAfter ? 0 : 1);
    // Whole rows are selected.
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(f.model.isRowSelected(i - 1), selectedAfter[i - 1] == QLatin1Char('1'));
}

// Toggling twice undoes itself: 01000 XOR 01110 gives 00110, and XOR again gives 01000, with the
// selection untouched both times.
void TestMessageSelection::enterTwiceRestores() {
    SelectionFixture f(5);
    f.set("01110", "01000");
    f.selection.ToggleMarksOfSelection();
    QCOMPARE(f.marked(), QString("00110"));
    f.selection.ToggleMarksOfSelection();
    QCOMPARE(f.marked(), QString("01000"));
    QCOMPARE(f.selected(), QString("01110"));
}

// Modes 0 to 6 take in both the valid commands and those just outside them. On zero rows none may
// send a notice, and row 1 and the focus-row text read as nothing.
void TestMessageSelection::emptyListDoesNothing() {
    SelectionFixture f(0);
    QSignalSpy selectionChanged(&f.model, &QItemSelectionModel::selectionChanged);
    QSignalSpy dataChanged(&f.list, &QAbstractItemModel::dataChanged);
    for (int mode = 0; mode <= 6; ++mode)
        f.selection.ApplySelectionCommand(mode);
    f.selection.ToggleMarksOfSelection();
    QCOMPARE(selectionChanged.count(), 0);
    QCOMPARE(dataChanged.count(), 0);
    QVERIFY(!f.selection.IsSelected(1));
    QCOMPARE(f.selection.SelectedRowText(), QString());
}

// Row numbers are 1-based; 0 and 4 fall outside a three-row list, so they are ignored and leave
// row 3 selected.
void TestMessageSelection::singleRowSelection() {
    SelectionFixture f(3);
    f.selection.SetSelected(2, true);
    QCOMPARE(f.selected(), QString("010"));
    QVERIFY(f.model.isRowSelected(1)); // the whole row
    f.selection.SetSelected(3, true);
    f.selection.SetSelected(2, false);
    QCOMPARE(f.selected(), QString("001"));
    f.selection.SetSelected(0, true);
    f.selection.SetSelected(4, true);
    QCOMPARE(f.selected(), QString("001"));
    QVERIFY(!f.selection.IsSelected(0));
    QVERIFY(!f.selection.IsSelected(4));
}

// Every other row selected gives thousands of separate ranges; the inverse must be exact.
void TestMessageSelection::invertScatteredSelectionOnLongList() {
    // An odd count leaves rows 1, 3, ..., 3001 selected, giving 1501 separate ranges, each
    // spanning columns 0 to 8.
    constexpr int count = 3001;
    SelectionFixture f(count);
    QItemSelection everyOther;
    for (int r = 0; r < count; r += 2)
        everyOther.select(f.list.index(r, 0), f.list.index(r, 8));
    f.model.select(everyOther, QItemSelectionModel::Select);
    // Row 1 is marked but will be unselected after the invert, so the later steps show a mark kept
    // on an unselected row.
    f.list.SetChecked(1, true);

    f.selection.ApplySelectionCommand(MessageSelection::InvertSelection);
    for (int i = 1; i <= count; ++i)
        QVERIFY2(f.selection.IsSelected(i) == (i % 2 == 0), qPrintable(QString::number(i)));

    // Marks become the even rows plus row 1, which was already marked.
    f.selection.ApplySelectionCommand(MessageSelection::MarkSelected);
    for (int i = 1; i <= count; ++i)
        QVERIFY2(f.list.IsChecked(i) == (i % 2 == 0 || i == 1), qPrintable(QString::number(i)));

    // Even rows are both selected and marked, so toggling clears them; row 1 is unselected and
    // keeps its mark.
    f.selection.ToggleMarksOfSelection();
    for (int i = 1; i <= count; ++i)
        QVERIFY2(f.list.IsChecked(i) == (i == 1), qPrintable(QString::number(i)));
}

// Before the sort, messages 1 and 3 are selected, message 2 is marked and focus is on message 3.
void TestMessageSelection::selectionAndFocusFollowTheirRowsWhenSorted() {
    SelectionFixture f(0);
    FillLikeSession(f.list, FourBySize);
    f.set("1010", "0100");
    f.model.setCurrentIndex(f.list.index(2, 0), QItemSelectionModel::NoUpdate);

    // With sort key 8 the rows come out as 2 3 1 4, the order of the sizes 100, 200, 300, 400.
    f.list.SetSortKey(8);
    f.list.SetSortingOn(true); // 2 3 1 4
    QCOMPARE(RowTexts(f.list), (QStringList{"2", "3", "1", "4"}));
    QCOMPARE(f.selected(), QString("0110")); // messages 3 and 1
    QCOMPARE(f.marked(), QString("1000"));   // message 2
    // Focus moved with message 3 to row 2, so that row's text is returned.
    QCOMPARE(f.selection.SelectedRowText(), QString("3"));

    // A command after the sort acts on the rows where they are now.
    f.selection.ApplySelectionCommand(MessageSelection::MarkSelected);
    // Marks 1000 OR selected 0110 gives 1110.
    QCOMPARE(f.marked(), QString("1110"));
}

// The selection is held aside through a sort and given back in the rows' new places; a
// selection of single cells (not the view's way) is left to the toolkit and follows too.
void TestMessageSelection::scatteredSelectionFollowsItsRowsThroughSorts() {
    // Sizes run from 2001 down to 1, so an ascending sort by size reverses the list and puts
    // message 2001 first.
    constexpr int count = 2001;
    SelectionFixture f(0);
    QList<TestMessage> messages;
    for (int n = 1; n <= count; ++n) // sizes falling with the number
        messages.append({n, count + 1 - n, "", "", "", ""});
    FillLikeSession(f.list, messages);
    f.list.ShowPendingRows();
    // Selects model rows 0, 2, ..., which hold the odd-numbered messages.
    QItemSelection odd;
    for (int r = 0; r < count; r += 2)
        odd.select(f.list.index(r, 0), f.list.index(r, 8));
    f.model.select(odd, QItemSelectionModel::Select);

    f.list.SetSortKey(MessageRow::SizeSortKey);
    f.list.SetSortingOn(true);
    QCOMPARE(f.list.RowText(1), QString::number(count));
    // Each selected row must still hold an odd-numbered message, wherever the sort put it.
    for (int i = 1; i <= count; ++i)
        QVERIFY2(f.selection.IsSelected(i) == (f.list.RowText(i).toInt() % 2 == 1),
                 qPrintable(QString::number(i)));

    f.selection.ApplySelectionCommand(MessageSelection::ClearSelection);
    // Row 0 now holds message 2001; only its column 3 is selected, not the whole row.
    f.model.select(f.list.index(0, 3), QItemSelectionModel::Select); // one cell of message 2001
    // Descending order puts message 2001 last. The lone cell must follow it to model row count-1
    // and stay a single cell rather than grow into a row.
    f.list.SetSortOrder(Qt::DescendingOrder);
    QCOMPARE(f.list.RowText(count), QString::number(count));
    QVERIFY(f.model.isSelected(f.list.index(count - 1, 3)));
    QCOMPARE(f.model.selectedIndexes().size(), 1);
}

// The same messages stay selected through a sort, in their new places; nobody is told of a
// selection change, as the toolkit tells nobody when it keeps a selection through a sort itself.
void TestMessageSelection::sortIsNoSelectionChange() {
    SelectionFixture f(0);
    FillLikeSession(f.list, FourBySize);
    f.set("1010", "0000");
    // The spy is set before the sort, so any notice sent while the rows are reordered would be
    // counted.
    QSignalSpy changed(&f.model, &QItemSelectionModel::selectionChanged);
    f.list.SetSortKey(MessageRow::SizeSortKey);
    f.list.SetSortingOn(true); // 2 3 1 4
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.selected(), QString("0110"));
    QCOMPARE(f.model.selectedRows().size(), 2);
    QVERIFY(f.model.isRowSelected(1) && f.model.isRowSelected(2));

    // The bits still follow the selection afterwards.
    f.model.select(f.list.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.selected(), QString("1110"));
    QCOMPARE(*f.selection.wholeRowBits(), (std::vector<bool>{true, true, true, false}));
}

// With no current index the text is empty; any column of the focus row counts, here column 4 of
// row 2.
void TestMessageSelection::selectedRowTextIsTheFocusRow() {
    SelectionFixture f(3);
    QCOMPARE(f.selection.SelectedRowText(), QString());
    f.model.setCurrentIndex(f.list.index(1, 4), QItemSelectionModel::NoUpdate);
    QCOMPARE(f.selection.SelectedRowText(), QString("2"));
    // The focus row, not the selection, decides.
    f.selection.SetSelected(3, true);
    QCOMPARE(f.selection.SelectedRowText(), QString("2"));
    // Removing every row also drops the focus, so the text is empty again.
    f.list.RemoveAll();
    QCOMPARE(f.selection.SelectedRowText(), QString());
}

// The bits the view draws from agree with the selection model after each kind of change: the
// user's, the commands', rows appended, put in between, sorted and removed; a selection of
// single cells has no bits until it is whole rows again.
void TestMessageSelection::rowBitsFollowEveryChange() {
    SelectionFixture f(0);
    QList<TestMessage> messages;
    // Sizes (n*37)%101 are distinct for n up to 40, because 101 is prime and n stays below it.
    // Message 1 gets 37 and message 3 gets 10, so sorting shuffles the rows.
    for (int n = 1; n <= 40; ++n)
        messages.append({n, (n * 37) % 101, "", "", "", ""});
    FillLikeSession(f.list, messages);
    f.list.ShowPendingRows();
    // Fails the named step when the bits are absent, differ in length from the model, or differ
    // from the model at any row.
    const auto bitsAgree = [&f](const char* step) {
        const std::vector<bool>* bits = f.selection.wholeRowBits();
        QVERIFY2(bits, step);
        QCOMPARE(int(bits->size()), f.list.rowCount());
        for (int r = 0; r < f.list.rowCount(); ++r)
            QVERIFY2((*bits)[size_t(r)] == f.model.isRowSelected(r),
                     qPrintable(QStringLiteral("%1, row %2").arg(step).arg(r)));
    };
    bitsAgree("empty");

    QItemSelection everyThird;
    // Rows 0, 3, ..., 39 give fourteen whole rows.
    for (int r = 0; r < 40; r += 3)
        everyThird.select(f.list.index(r, 0), f.list.index(r, 8));
    f.model.select(everyThird, QItemSelectionModel::Select);
    bitsAgree("ranges selected");
    // Model row 3 was in everyThird, so the toggle deselects it; SetSelected(5) then selects model
    // row 4 by its 1-based number.
    f.model.select(f.list.index(3, 0), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    f.selection.SetSelected(5, true);
    bitsAgree("toggled and selected");
    f.selection.ApplySelectionCommand(MessageSelection::InvertSelection);
    bitsAgree("inverted");

    // Message 41, with size 5, is added before sorting is turned on.
    FillLikeSession(f.list, {{41, 5, "", "", "", ""}});
    f.list.ShowPendingRows();
    bitsAgree("appended");
    f.list.SetSortKey(MessageRow::SizeSortKey);
    f.list.SetSortingOn(true);
    bitsAgree("sorted");
    // With sorting on, message 42 of size 50 must land among the existing rows rather than at the
    // end, and the bits must shift with it.
    FillLikeSession(f.list, {{42, 50, "", "", "", ""}});
    f.list.ShowPendingRows();
    bitsAgree("put in between");
    // Changing row 3's size text moves that row to the place its new size gives it.
    f.list.SetSubItem(3, MessageRow::SizeSortKey, QStringLiteral("00000000"));
    bitsAgree("moved to its place");

    // Row 2 is made unselected so that one of its cells, model row 1 column 4, becomes a partial
    // selection; while it stands, no bit vector is offered.
    f.selection.SetSelected(2, false);
    f.model.select(f.list.index(1, 4), QItemSelectionModel::Select);
    QVERIFY(!f.selection.wholeRowBits());
    // Taking the cell back leaves only whole rows, and the bits return.
    f.model.select(f.list.index(1, 4), QItemSelectionModel::Deselect);
    bitsAgree("single cell taken back");

    // SelectAll before RemoveAll checks that the bits shrink to zero length along with the rows.
    f.selection.ApplySelectionCommand(MessageSelection::SelectAll);
    f.list.RemoveAll();
    bitsAgree("removed");
}

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMessageSelection)
#include "tst_messageselection.moc"
