/*
 * Checks MessageList, the item model behind the message list, together with MessageListSorter and
 * the ListStillLoading prompt. Rows are placed by 1-based positions. Rows appended at the end stay
 * unknown to views, so rowCount stays 0, until a timer or ShowPendingRows announces them as one
 * insert; the 1-based accessors see them at once. Sorting depends on a sort key, an order and an
 * on switch held by the list. The sorter maps each clicked column to a key and turns the order
 * when the same column is clicked again. Most cases build the list with FillLikeSession and read
 * the order back through RowTexts.
 */
#include "list/liststillloading.h"
#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "messagelistfill.h"
#include "support/fakeprompts.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Sizes whose text order differs from their numeric order; senders and subjects in mixed
// case; dates whose weekday order differs from their time order.
const QList<TestMessage> TenMessages = {
    {1, 70000, "carl@x.de", "a@y.de", "gamma", "Wed, 3 Jan 2024 10:00:00 +0100"},
    {2, 900, "anna@x.de", "b@y.de", "Alpha", "Mon, 8 Jan 2024 10:00:00 +0100"},
    {3, 10, "Bert@x.de", "c@y.de", "beta", "Fri, 5 Jan 2024 10:00:00 +0100"},
    {4, 9, "dora@x.de", "d@y.de", "Delta", "Thu, 4 Jan 2024 10:00:00 +0100"},
    {5, 100000, "emil@x.de", "e@y.de", "epsilon", "Sat, 6 Jan 2024 10:00:00 +0100"},
    {6, 1, "fritz@x.de", "f@y.de", "Zeta", "Sun, 7 Jan 2024 10:00:00 +0100"},
    {7, 65535, "gina@x.de", "g@y.de", "eta", "Tue, 2 Jan 2024 10:00:00 +0100"},
    {8, 2, "hans@x.de", "h@y.de", "Theta", "Mon, 1 Jan 2024 10:00:00 +0100"},
    {9, 70001, "ida@x.de", "i@y.de", "iota", "Tue, 9 Jan 2024 10:00:00 +0100"},
    {10, 3000, "jan@x.de", "j@y.de", "Kappa", "Wed, 10 Jan 2024 10:00:00 +0100"},
};

// The row texts of TenMessages in fill order, so every case that must leave the order alone
// compares against this list.
const QStringList ArrivalOrder = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

// The text ListStillLoading shows while the list is incomplete; it is compared character for
// character, so a change to the prompt's wording must be made here too.
const QString WaitNotice =
    QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ...");

// A complete list of the ten messages with the sorter the session would hold.
struct SortFixture {
    // ShowPendingRows announces the appended batch at once, so the list is complete and known to
    // views before any case sorts it.
    SortFixture() {
        FillLikeSession(list, TenMessages);
        list.ShowPendingRows();
    }
    MessageList list;
    // Declared after list, so list is constructed first and already exists when the sorter is
    // given it.
    MessageListSorter sorter{list};
};

} // namespace

// Each private slot is one test case run by the test main; a slot ending in _data supplies the
// rows for the slot of the same name.
class TestMessageList : public QObject {
    Q_OBJECT

private slots:
    void rowOperations();
    void appendedRowsAreAnnouncedInOneBatch();
    void positionsOutOfRangeAreIgnored();
    void cellsAndCheckBoxes();
    void markupIsReturnedAsText();
    void hiddenCharactersAreShownAsMarks();
    void headers();
    void sortByColumnClicks_data();
    void sortByColumnClicks();
    void newLogOnKeepsRememberedColumnAndOrder();
    void orderChangeWhileSortingOffMovesNothing();
    void equalKeysKeepArrivalOrderBothWays();
    void textColumnsSortInGermanOrder_data();
    void textColumnsSortInGermanOrder();
    void rowsStayOrderedWhileSortingIsOn();
    void sortIsOneLayoutChange();
    void listStillLoadingRefusesWithNotice();
};

// Covers the 1-based row operations: appending, inserting between rows, sub-items, marks and
// RemoveAll.
void TestMessageList::rowOperations() {
    MessageList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    list.AddRow(1, "a");
    list.AddRow(2, "b");
    // Rows appended at the end wait for their batch; the 1-based operations see them at once.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(RowTexts(list), (QStringList{"a", "b"}));
    list.AddRow(2, "c"); // between the two: the waiting rows are announced first
    QCOMPARE(RowTexts(list), (QStringList{"a", "c", "b"}));
    // Two inserts: first the waiting run as rows 0 to 1, then the row placed between them. Without
    // announcing the run first, a view would be told of an insert at row 1 into a model it
    // believes empty.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(list.rowCount(), 3);
    // Count is the 1-based side and includes pending rows; here both counts agree because the
    // middle insert flushed the batch.
    QCOMPARE(list.Count(), 3);

    // Sub-item columns run from 1 to 8; the row text is model column 0 and is not a sub-item.
    list.SetSubItem(2, 3, "Betreff");
    list.SetSubItem(2, 8, "00011170");
    QCOMPARE(list.SubItem(2, 3), QString("Betreff"));
    QCOMPARE(list.SubItem(2, 8), QString("00011170"));
    // A sub-item that was never set reads as an empty string.
    QCOMPARE(list.SubItem(1, 3), QString());

    QVERIFY(!list.IsChecked(3)); // new rows are unmarked
    list.SetChecked(3, true);
    QVERIFY(list.IsChecked(3));
    QVERIFY(!list.IsChecked(1));
    list.SetChecked(3, false);
    QVERIFY(!list.IsChecked(3));

    // RemoveAll resets the model instead of removing rows, so views see exactly one modelReset.
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    list.RemoveAll();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(reset.count(), 1);
}

void TestMessageList::positionsOutOfRangeAreIgnored() {
    MessageList list;
    list.AddRow(1, "1");
    list.AddRow(0, "x");  // not a position: appended
    list.AddRow(99, "y"); // beyond the end: appended
    QCOMPARE(RowTexts(list), (QStringList{"1", "x", "y"}));

    // None of the calls below may emit dataChanged: rows 0 and 4 lie outside 1 to 3, and columns 0
    // and 9 lie outside the sub-item range 1 to 8.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    list.SetSubItem(0, 1, "v");
    list.SetSubItem(4, 1, "v");
    list.SetSubItem(1, 0, "v");
    list.SetSubItem(1, 9, "v");
    list.SetChecked(0, true);
    list.SetChecked(4, true);
    QCOMPARE(changed.count(), 0);
    // Out-of-range reads return an empty string or false instead of failing.
    QCOMPARE(list.RowText(0), QString());
    QCOMPARE(list.RowText(4), QString());
    QCOMPARE(list.SubItem(1, 9), QString());
    QVERIFY(!list.IsChecked(4));
}

// A listing appends one row per reply: the views hear of a whole run of them at once, and of
// no cell change of a row they do not know yet.
void TestMessageList::appendedRowsAreAnnouncedInOneBatch() {
    // FillLikeSession appends six rows the way a listing does, and all of them wait for the batch
    // timer.
    MessageList list;
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    FillLikeSession(list, TenMessages.mid(0, 6));
    // Marking a pending row changes the model but emits no dataChanged, since no view knows that
    // row yet. The CheckStateRole read below shows that the mark is there once the row is
    // announced.
    list.SetChecked(2, true);
    QCOMPARE(list.Count(), 6);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(changed.count(), 0);
    // Count and SubItem already reach pending rows: position 6 is the sixth message,
    // TenMessages[5].
    QCOMPARE(list.SubItem(6, 3), TenMessages[5].subject);
    QVERIFY(list.IsChecked(2));

    // QTRY_COMPARE spins the event loop until the append timer fires; the six rows then arrive as
    // one rowsInserted covering rows 0 to 5.
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 5);
    QCOMPARE(list.rowCount(), 6);
    // Model row 1 is position 2, the row marked while it was pending.
    QCOMPARE(list.data(list.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // The next run of rows is a batch of its own; a cell of a known row is announced at once.
    FillLikeSession(list, TenMessages.mid(6, 2));
    // Row 1 is known to views, so its change is announced at once even while messages 7 and 8
    // still wait.
    list.SetSubItem(1, 3, QStringLiteral("neu"));
    QCOMPARE(changed.count(), 1);
    // ShowPendingRows flushes without waiting for the timer, as one insert of model rows 6 to 7.
    list.ShowPendingRows();
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 6);
    QCOMPARE(inserted.at(1).at(2).toInt(), 7);

    // Removing every row forgets the waiting ones too.
    FillLikeSession(list, TenMessages.mid(8, 2));
    list.RemoveAll();
    QCOMPARE(list.rowCount(), 0);
    // Waiting twice the batch delay gives a timer started by the last fill time to fire. The count
    // stays at 2, so no rows survived RemoveAll to be announced.
    QTest::qWait(MessageList::AppendBatchDelayMs * 2);
    QCOMPARE(inserted.count(), 2);
}

// Reads the model through the QAbstractItemModel interface a view uses: data, flags and setData.
void TestMessageList::cellsAndCheckBoxes() {
    MessageList list;
    FillLikeSession(list, TenMessages.mid(0, 2));
    list.ShowPendingRows();
    // Column 0 shows the row text, column k sub-item k.
    QCOMPARE(list.data(list.index(1, 0), Qt::DisplayRole).toString(), QString("2"));
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(list.data(list.index(1, k), Qt::DisplayRole).toString(), list.SubItem(2, k));
    // Column 5 holds the size as plain text, 900 for the second message.
    QCOMPARE(list.data(list.index(1, 5), Qt::DisplayRole).toString(), QString("900"));
    // Column 8 holds an eight-character key text; the sort cases use it as the key of the size
    // column.
    QCOMPARE(list.data(list.index(1, 8), Qt::DisplayRole).toString(), QString("00000384"));

    // The check box sits in column 0 only; no cell can be edited.
    for (int c = 0; c < 9; ++c) {
        const Qt::ItemFlags f = list.flags(list.index(0, c));
        QVERIFY(!(f & Qt::ItemIsEditable));
        QVERIFY(f & Qt::ItemIsSelectable);
        QCOMPARE(bool(f & Qt::ItemIsUserCheckable), c == 0);
        QCOMPARE(list.data(list.index(0, c), Qt::CheckStateRole).isValid(), c == 0);
    }
    QCOMPARE(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // setData with CheckStateRole on column 0 is the path a check box click in a view takes. It
    // returns true, sets the mark and emits one dataChanged.
    QVERIFY(list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(list.IsChecked(2));
    QCOMPARE(list.data(list.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(changed.count(), 1);
    QVERIFY(list.setData(list.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!list.IsChecked(2));

    // Editing text is refused, and so is a check state on any column but 0; neither call changes
    // the row.
    QVERIFY(!list.setData(list.index(1, 0), "7", Qt::EditRole));
    QVERIFY(!list.setData(list.index(1, 3), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(list.RowText(2), QString("2"));
    QVERIFY(!list.IsChecked(2));
}

// The model returns received text untouched, markup included, and does no escaping; the view's
// tooltip case checks that such markup still shows as characters there.
void TestMessageList::markupIsReturnedAsText() {
    MessageList list;
    FillLikeSession(list, {{1, 5, "<i>a</i>@x", "&amp;", "<b>x</b>", "<img src=y>"}});
    list.ShowPendingRows();
    QCOMPARE(list.data(list.index(0, 3), Qt::DisplayRole).toString(), QString("<b>x</b>"));
    QCOMPARE(list.data(list.index(0, 1), Qt::DisplayRole).toString(), QString("<i>a</i>@x"));
    QCOMPARE(list.data(list.index(0, 2), Qt::DisplayRole).toString(), QString("&amp;"));
    QCOMPARE(list.data(list.index(0, 4), Qt::DisplayRole).toString(), QString("<img src=y>"));
}

// What would reorder or hide text reaches neither a cell nor a tooltip, decoded or not.
void TestMessageList::hiddenCharactersAreShownAsMarks() {
    // The fields carry a right-to-left override, a bell and an ANSI escape. The subject is an
    // encoded word, and the character its decoding yields shows up marked in the expected text.
    MessageList list;
    FillLikeSession(list, {{1, 5, QStringLiteral("anna@example.org\u202E"), "bert\x07@example.org",
                            "=?UTF-8?Q?Rechnung_=E2=80=AEfdp.exe?=", "\x1b[2JMon"}});
    // SetWholeHeader stores the full sender header for the tooltip; it is decoded and then marked
    // just like a cell.
    list.SetWholeHeader(1, MessageRow::Sender, "=?UTF-8?Q?Anna_=E2=81=A7?= <anna@example.org>");
    list.ShowPendingRows();
    const auto shown = [&](int column, int role) {
        return list.data(list.index(0, column), role).toString();
    };
    // Each hidden character becomes one '?', so the visible characters keep their places. In the
    // date, for example, the escape turns into '?' and '[2JMon' stays as it was.
    QCOMPARE(shown(MessageRow::Subject, Qt::DisplayRole), QStringLiteral("Rechnung ?fdp.exe"));
    QCOMPARE(shown(MessageRow::Sender, Qt::DisplayRole), QStringLiteral("anna@example.org?"));
    QCOMPARE(shown(MessageRow::Recipient, Qt::DisplayRole), QStringLiteral("bert?@example.org"));
    QCOMPARE(shown(MessageRow::Date, Qt::DisplayRole), QStringLiteral("?[2JMon"));
    QCOMPARE(shown(MessageRow::Sender, Qt::ToolTipRole),
             QStringLiteral("Anna ? <anna@example.org>"));
    // The model keeps the values as received.
    QCOMPARE(list.SubItem(1, MessageRow::Date), QStringLiteral("\x1b[2JMon"));
}

// Nine columns: six named headers and three unnamed ones, which the view shows with width 0.
void TestMessageList::headers() {
    MessageList list;
    const QStringList expected = {"Nr.:",   "Von:", "An:", "Betreff:", "Erhalten",
                                  "Größe:", "",     "",    ""};
    QCOMPARE(list.columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), expected[c]);
        QCOMPARE(list.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() &
                     Qt::AlignHorizontal_Mask,
                 int(Qt::AlignLeft));
    }
    // Section 9 is past the last column, so headerData returns an invalid QVariant.
    QVERIFY(!list.headerData(9, Qt::Horizontal, Qt::DisplayRole).isValid());
}

// Each row gives the 1-based columns clicked in turn, the row order expected after the last click,
// and the sort key and order the list must then hold. The key is not the column: the number column
// sorts by key 7, the size column 6 and hidden column 9 by key 8, and columns 2 to 5 by keys 1 to
// 4.
void TestMessageList::sortByColumnClicks_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("descending");

    // The sizes ascending are 1, 2, 9, 10, 900, 3000, 65535, 70000, 70001 and 100000, which gives
    // messages 6 8 4 3 2 10 7 1 9 5. Compared as text, 10 would come before 9.
    QTest::newRow("size: numeric, 9 before 10, 900 before 70000")
        << QList<int>{6} << QStringList{"6", "8", "4", "3", "2", "10", "7", "1", "9", "5"} << 8
        << false;
    QTest::newRow("size twice: descending")
        << QList<int>{6, 6} << QStringList{"5", "9", "1", "7", "10", "2", "3", "4", "8", "6"} << 8
        << true;
    // A click on a new column keeps the current order, so the number column sorts ascending, back
    // to arrival order.
    QTest::newRow("number after size: 9 before 10")
        << QList<int>{6, 1} << ArrivalOrder << 7 << false;
    QTest::newRow("number twice: descending")
        << QList<int>{1, 1} << QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"} << 7
        << true;
    // Alpha, beta, Delta, epsilon, eta, gamma, iota, Kappa, Theta, Zeta: capital and small
    // initials are mixed without regard to case.
    QTest::newRow("subject: text, case ignored")
        << QList<int>{4} << QStringList{"2", "3", "4", "5", "7", "1", "9", "10", "8", "6"} << 3
        << false;
    QTest::newRow("subject twice: descending")
        << QList<int>{4, 4} << QStringList{"6", "8", "10", "9", "1", "7", "5", "4", "3", "2"} << 3
        << true;
    // Two subject clicks leave the order descending and the sender click keeps it; the sender with
    // a capital B still falls between those starting with a and c.
    QTest::newRow("then sender: stays descending")
        << QList<int>{4, 4, 2} << QStringList{"10", "9", "8", "7", "6", "5", "4", "1", "3", "2"}
        << 1 << true;
    // The date is compared as its text, so Fri comes first, and Wed, 10 Jan precedes Wed, 3 Jan
    // because the character 1 sorts before 3.
    QTest::newRow("date: as text, by weekday")
        << QList<int>{5} << QStringList{"3", "8", "2", "5", "6", "4", "7", "9", "10", "1"} << 4
        << false;
    QTest::newRow("recipient") << QList<int>{3, 3}
                               << QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}
                               << 2 << true;
    // Column 9, the hidden size key column, sorts exactly as the visible size column does.
    QTest::newRow("hidden size key column")
        << QList<int>{9} << QStringList{"6", "8", "4", "3", "2", "10", "7", "1", "9", "5"} << 8
        << false;
}

// Each click goes through the sorter as a header click would. The key, order, on switch and
// remembered column are then read back from the list and the sorter.
void TestMessageList::sortByColumnClicks() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, order);
    QFETCH(int, key);
    QFETCH(bool, descending);

    SortFixture f;
    for (int column : clicks)
        f.sorter.SortByColumn(column);
    QCOMPARE(RowTexts(f.list), order);
    QCOMPARE(f.list.SortKey(), key);
    QCOMPARE(f.list.SortOrder(), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QVERIFY(f.list.SortingOn());
    QCOMPARE(f.sorter.LastSortColumn(), clicks.last());

    // The rows moved whole: each row's cells still belong to its message.
    for (int i = 1; i <= f.list.Count(); ++i) {
        const int n = f.list.RowText(i).toInt();
        const TestMessage& m = TenMessages[n - 1];
        QCOMPARE(f.list.SubItem(i, 3), m.subject);
        QCOMPARE(f.list.SubItem(i, 5), QString::number(m.size));
        // Column 7 must still equal HexText of the row's own number, which shows that the key
        // cells moved along with their row.
        QCOMPARE(f.list.SubItem(i, 7), KVSAMMLUNG2DIVFU::HexText(n, 8));
    }
}

// Starts with size ascending remembered, then repeats what a new log-on does to the list.
void TestMessageList::newLogOnKeepsRememberedColumnAndOrder() {
    SortFixture f;
    f.sorter.SortByColumn(6);

    // What a new log-on does to the list, then the mailbox arrives again.
    f.list.RemoveAll();
    f.list.SetSortingOn(false);
    FillLikeSession(f.list, TenMessages);
    QCOMPARE(RowTexts(f.list), ArrivalOrder);

    // The same column again only turns the remembered order: nothing moves.
    f.sorter.SortByColumn(6);
    QCOMPARE(RowTexts(f.list), ArrivalOrder);
    // Sorting stays off after a click on the remembered column, so the refilled mailbox keeps its
    // arrival order.
    QVERIFY(!f.list.SortingOn());
    QCOMPARE(f.list.SortOrder(), Qt::DescendingOrder);
    QCOMPARE(f.sorter.LastSortColumn(), 6);

    // Another column sorts again, in that order.
    f.sorter.SortByColumn(4);
    QVERIFY(f.list.SortingOn());
    // Subject descending, the same order the second subject click gives in the table above.
    QCOMPARE(RowTexts(f.list), (QStringList{"6", "8", "10", "9", "1", "7", "5", "4", "3", "2"}));
    QCOMPARE(f.sorter.LastSortColumn(), 4);
}

// Changing key and order while sorting is off must neither move rows nor emit layoutChanged.
void TestMessageList::orderChangeWhileSortingOffMovesNothing() {
    MessageList list;
    FillLikeSession(list, TenMessages);
    QSignalSpy layout(&list, &QAbstractItemModel::layoutChanged);
    list.SetSortKey(8);
    list.SetSortOrder(Qt::DescendingOrder);
    QCOMPARE(RowTexts(list), ArrivalOrder);
    QCOMPARE(layout.count(), 0);

    // Switching on sorts by the key and order set while it was off.
    list.SetSortingOn(true);
    // Size descending: 100000, 70001, 70000, 65535, 3000, 900, 10, 9, 2, 1.
    QCOMPARE(RowTexts(list), (QStringList{"5", "9", "1", "7", "10", "2", "3", "4", "8", "6"}));
    // Switching off leaves the rows where they are.
    list.SetSortingOn(false);
    list.SetSortOrder(Qt::AscendingOrder);
    QCOMPARE(RowTexts(list), (QStringList{"5", "9", "1", "7", "10", "2", "3", "4", "8", "6"}));
}

// Three subjects equal but for case, with one other subject placed between them.
void TestMessageList::equalKeysKeepArrivalOrderBothWays() {
    MessageList list;
    FillLikeSession(list, {{1, 5, "", "", "same", ""},
                           {2, 5, "", "", "other", ""},
                           {3, 5, "", "", "SAME", ""},
                           {4, 5, "", "", "same", ""}});
    list.SetSortKey(3);
    list.SetSortingOn(true);
    // Ascending puts "other" first; the three equal subjects keep positions 1, 3, 4 in the order
    // they came.
    QCOMPARE(RowTexts(list), (QStringList{"2", "1", "3", "4"}));
    list.SetSortOrder(Qt::DescendingOrder);
    // Descending does not reverse the equal rows: they still read 1, 3, 4, so ties fall back to
    // arrival order in both directions.
    QCOMPARE(RowTexts(list), (QStringList{"1", "3", "4", "2"}));
}

// Each case is added three times, once for each text column: sender, recipient and subject,
// clicked as columns 2 to 4.
void TestMessageList::textColumnsSortInGermanOrder_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("words"); // in arrival order
    QTest::addColumn<QStringList>("ascending");

    // Registers one named row per text column, so every text column is held to the same German
    // order.
    const auto both = [](const char* name, const QStringList& words, const QStringList& ascending) {
        for (const int column : {2, 3, 4})
            QTest::addRow("%s, column %d", name, column) << column << words << ascending;
    };
    both("umlauts with their vowels",
         {"Zebra", QStringLiteral("Öl"), QStringLiteral("über"), QStringLiteral("Ähre"),
          QStringLiteral("Ärger"), "Abend", "Uhr", "Ofen", "zahm"},
         {"Abend", QStringLiteral("Ähre"), QStringLiteral("Ärger"), "Ofen", QStringLiteral("Öl"),
          QStringLiteral("über"), "Uhr", "zahm", "Zebra"});
    // Mueller precedes Muller because e sorts before l. Müller follows Muller because ü counts as
    // u and loses only the final tie. MÜLLER follows Müller because case does not count and it
    // arrived later.
    both("an umlaut after its vowel where the words are otherwise equal",
         {QStringLiteral("Müller"), "Muller", "Mueller", QStringLiteral("MÜLLER")},
         {"Mueller", "Muller", QStringLiteral("Müller"), QStringLiteral("MÜLLER")});
    // Maße equals Masse once ß is read as ss, and follows it. Strassburg precedes Strasse because
    // b sorts before e, and Straßen follows Strasse as a longer word.
    both("sharp s as ss, after ss where the words are otherwise equal",
         {QStringLiteral("Straßen"), "Strauch", QStringLiteral("Maße"), "Strasse", "Mast", "Strand",
          "Masse", "Strassburg"},
         {"Masse", QStringLiteral("Maße"), "Mast", "Strand", "Strassburg", "Strasse",
          QStringLiteral("Straßen"), "Strauch"});
    // Bäche follows the three spellings of bach because it is longer, and bad comes last because c
    // sorts before d.
    both("case does not count: equal words keep arrival order",
         {"bad", "bach", "BACH", QStringLiteral("Bäche"), "Bach", QStringLiteral("BÄCHE")},
         {"bach", "BACH", "Bach", QStringLiteral("Bäche"), QStringLiteral("BÄCHE"), "bad"});
}

// DIN 5007-1, the order of a German dictionary: Ä, Ö, Ü with A, O, U and ß as ss (each behind
// its plain form where the words are otherwise equal), case ignored.
void TestMessageList::textColumnsSortInGermanOrder() {
    QFETCH(int, column);
    QFETCH(QStringList, words);
    QFETCH(QStringList, ascending);

    QList<TestMessage> messages;
    for (int n = 1; n <= words.size(); ++n) {
        const QString& w = words[n - 1];
        // Only the tested column holds the word; the other text fields stay empty.
        messages.append({n, 100, column == 2 ? w : QString(), column == 3 ? w : QString(),
                         column == 4 ? w : QString(), QString()});
    }
    MessageList list;
    FillLikeSession(list, messages);
    // No ShowPendingRows here: the sort covers every row Count reports, the pending ones included,
    // as the order read back shows.
    MessageListSorter sorter(list);
    sorter.SortByColumn(column);
    QStringList texts;
    for (int i = 1; i <= list.Count(); ++i)
        texts << list.ShownText(i, column - 1);
    QCOMPARE(texts, ascending);
}

void TestMessageList::rowsStayOrderedWhileSortingIsOn() {
    SortFixture f;
    f.sorter.SortByColumn(6); // size ascending: 6 8 4 3 2 10 7 1 9 5

    // A new row has no size key yet, so it goes first; its key then moves it into place.
    f.list.AddRow(11, "11");
    QCOMPARE(f.list.RowText(1), QString("11"));
    // A key of 5 places the new row between sizes 2 and 9, third from the top.
    f.list.SetSubItem(1, 8, KVSAMMLUNG2DIVFU::HexText(5, 8));
    QCOMPARE(RowTexts(f.list),
             (QStringList{"6", "8", "11", "4", "3", "2", "10", "7", "1", "9", "5"}));

    // A larger key moves it down; a cell that is not the key moves nothing.
    f.list.SetSubItem(3, 8, KVSAMMLUNG2DIVFU::HexText(80000, 8));
    QCOMPARE(RowTexts(f.list),
             (QStringList{"6", "8", "4", "3", "2", "10", "7", "1", "9", "11", "5"}));
    // Position 10 holds message 11; the subject is not the sort key, so setting it leaves the row
    // where it is.
    f.list.SetSubItem(10, 3, "aaa");
    QCOMPARE(f.list.RowText(10), QString("11"));
    QCOMPARE(f.list.SubItem(10, 3), QString("aaa"));
}

// A sort is announced as one layoutChanged, without any per-row dataChanged or rowsMoved. Turning
// the order with a second click on the same column is again one layoutChanged.
void TestMessageList::sortIsOneLayoutChange() {
    SortFixture f;
    QSignalSpy layout(&f.list, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&f.list, &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&f.list, &QAbstractItemModel::rowsMoved);
    f.sorter.SortByColumn(6);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(moved.count(), 0);
    f.sorter.SortByColumn(6);
    QCOMPARE(layout.count(), 2);
}

// Called with false, ListStillLoading returns true and shows one information prompt with an OK
// button; called with true, it returns false and shows nothing more.
void TestMessageList::listStillLoadingRefusesWithNotice() {
    FakePrompts prompts;
    QVERIFY(ListStillLoading(false, prompts));
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].text, WaitNotice);
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(prompts.shown[0].buttons, Prompts::Buttons::Ok);

    QVERIFY(!ListStillLoading(true, prompts));
    QCOMPARE(prompts.shown.size(), 1);
}

// The GUI-less main is enough here: the model needs an event loop for its batch timer but no
// widgets.
QTEST_GUILESS_MAIN(TestMessageList)
#include "tst_messagelist.moc"
