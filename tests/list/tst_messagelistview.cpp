/*
 * Drives MessageListView on a MessageList through simulated mouse, key, help and paint events. The
 * view never sorts by itself. Header clicks, Enter and double clicks leave it as signals. Space
 * marks the focus row, and the view's MessageSelection works on its selection model. Tooltips
 * appear for cells whose text is cut off or whose header was decoded, and they are shown as plain
 * text. Further cases check that appended rows show without user action, that only rows in sight
 * are redrawn, and that the selection is painted exactly as a plain QTreeView paints it.
 */
#include "list/headerfields.h"
#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "messagelistfill.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>

namespace {

// A shown view on a list of three messages, created fresh for each test.
struct ViewFixture {
    // Three rows with the distinct sizes 300, 100 and 200, so a size sort gives 2 3 1; the first
    // subject holds markup.
    ViewFixture() {
        FillLikeSession(list, {{1, 300, "a@x", "b@y", "<b>x</b>", "Mon"},
                               {2, 100, "c@x", "d@y", "zwei", "Tue"},
                               {3, 200, "e@x", "f@y", "drei", "Wed"}});
        list.ShowPendingRows();
        view.setModel(&list);
        view.resize(700, 300);
        view.show();
    }
    // The centre of a cell in viewport coordinates, which is where mouse events must be sent.
    QPoint cellCentre(int row, int column) const {
        return view.visualRect(list.index(row, column)).center();
    }

    MessageList list;
    // Declared after list, so the view is destroyed first, while its model still exists.
    MessageListView view;
};

// Collects the areas of the viewport that were drawn.
struct PaintRecorder : QObject {
    // The union of every region painted since the test last cleared it.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets each paint go through, so recording does not change what is drawn.
        return false;
    }
};

// A shown list of the given number of rows, numbered from 1 with the size equal to the number.
struct LongViewFixture {
    // The recorder is installed only after the view is shown; the cases clear it once the first
    // paints have settled.
    explicit LongViewFixture(int rows) {
        append(1, rows);
        list.ShowPendingRows();
        view.setModel(&list);
        view.resize(700, 300);
        view.show();
        view.viewport()->installEventFilter(&recorder);
    }
    // Appends messages from through to with FillLikeSession, so they wait for the batch like rows
    // from real replies.
    void append(int from, int to) {
        QList<TestMessage> messages;
        for (int n = from; n <= to; ++n)
            messages.append({n, n, "a@x", "b@y", "Betreff", "Mon"});
        FillLikeSession(list, messages);
    }
    // The row's rectangle, taken from column 1.
    QRect rowRect(int row) const { return view.visualRect(list.index(row, 1)); }

    MessageList list;
    MessageListView view;
    PaintRecorder recorder;
};

} // namespace

// Covers the view's column set-up, input handling, tooltips, batched rows and painting.
class TestMessageListView : public QObject {
    Q_OBJECT

private slots:
    void columnsAsDesigned();
    void headerClickIsReportedNotSorted_data();
    void headerClickIsReportedNotSorted();
    void enterIsReportedAndPassedOn_data();
    void enterIsReportedAndPassedOn();
    void checkBoxClickMarksRow();
    void spaceTogglesMarkFromAnyColumn_data();
    void spaceTogglesMarkFromAnyColumn();
    void doubleClickIsReported();
    void doubleClickBelowTheRowsKeepsTheSelection();
    void numbersShowInFull_data();
    void numbersShowInFull();
    void cutOffCellsShowTheirTextAsTooltip();
    void headersShowDecodedTooltips_data();
    void headersShowDecodedTooltips();
    void tooltipIsShownAsPlainText();
    void sortIndicatorFollowsTheSortState_data();
    void sortIndicatorFollowsTheSortState();
    void selectedRowTextFollowsClickedRow();
    void selectionCommandsWorkOnTheViewsSelection();
    void appendedRowsShowWithoutUserAction();
    void appendedRowsAreThereWhenTheUserActs();
    void scatteredSelectionChangesAreDrawn_data();
    void scatteredSelectionChangesAreDrawn();
    void appendedRowsRedrawTheRowsOnlyWhenInSight_data();
    void appendedRowsRedrawTheRowsOnlyWhenInSight();
    void rowsAreDrawnAsTheToolkitDrawsThem_data();
    void rowsAreDrawnAsTheToolkitDrawsThem();
};

// Checks the header set-up the rest of the program relies on.
void TestMessageListView::columnsAsDesigned() {
    ViewFixture f;
    QHeaderView* header = f.view.header();
    const QStringList headers = {"Nr.:",   "Von:", "An:", "Betreff:", "Erhalten",
                                 "Größe:", "",     "",    ""};
    // Design widths in twips at 15 twips per pixel; "Nr.:" has its check box on top.
    QVERIFY(f.view.checkIndicatorExtent() > 0);
    // 40 px for the number column plus room for the check indicator, 96 for the address and date
    // columns, 200 for the subject and 53 for the size. The three key columns get width 0, which
    // keeps them hidden.
    const QList<int> widths = {40 + f.view.checkIndicatorExtent(), 96, 96, 200, 96, 53, 0, 0, 0};
    QCOMPARE(header->count(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(f.list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        QCOMPARE(header->sectionSize(c), widths[c]);
    }
    QCOMPARE(header->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QVERIFY(!header->stretchLastSection());
    QVERIFY(header->sectionsClickable());
    // The view never sorts by itself; sorting goes through the list and its sorter.
    QVERIFY(!f.view.isSortingEnabled());
    QVERIFY(f.view.uniformRowHeights());
    QCOMPARE(f.view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(f.view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // No section resizes to its contents, so the design widths hold as rows come and go.
    for (int c = 0; c < 9; ++c)
        QCOMPARE(header->sectionResizeMode(c) == QHeaderView::ResizeToContents, false);

    // A new log-on empties the list; the columns keep their widths.
    f.list.RemoveAll();
    QCOMPARE(header->sectionSize(3), 200);
    QCOMPARE(header->sectionSize(8), 0);
}

void TestMessageListView::headerClickIsReportedNotSorted_data() {
    QTest::addColumn<int>("column");
    for (int column = 1; column <= 6; ++column)
        QTest::addRow("column %d", column) << column;
}

// A click in the middle of a section is reported as a 1-based column, section 0 being column 1,
// and the rows keep their order.
void TestMessageListView::headerClickIsReportedNotSorted() {
    QFETCH(int, column);
    ViewFixture f;
    QHeaderView* header = f.view.header();
    QSignalSpy clicked(&f.view, &MessageListView::columnClicked);
    const QPoint at(header->sectionViewportPosition(column - 1) +
                        header->sectionSize(column - 1) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked[0][0].toInt(), column);
    QCOMPARE(RowTexts(f.list), (QStringList{"1", "2", "3"}));
    QVERIFY(!f.list.SortingOn());
}

void TestMessageListView::enterIsReportedAndPassedOn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("reports");
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0;
    QTest::newRow("A") << int(Qt::Key_A) << 0;
}

// Return and keypad Enter each emit enterPressed once and still reach the tree view's own key
// handling, which emits activated; Space and A emit neither signal.
void TestMessageListView::enterIsReportedAndPassedOn() {
    QFETCH(int, key);
    QFETCH(int, reports);
    ViewFixture f;
    // Without a current index, Enter would have no row to activate.
    f.view.setCurrentIndex(f.list.index(1, 0));
    QSignalSpy entered(&f.view, &MessageListView::enterPressed);
    QSignalSpy activated(&f.view, &QAbstractItemView::activated);
    QTest::keyClick(&f.view, Qt::Key(key));
    QCOMPARE(entered.count(), reports);
    // The list's own handling of the key still runs: Enter activates the focus row.
    QCOMPARE(activated.count(), reports);
    QCOMPARE(RowTexts(f.list), (QStringList{"1", "2", "3"}));
}

void TestMessageListView::spaceTogglesMarkFromAnyColumn_data() {
    QTest::addColumn<int>("column");
    for (int column = 0; column < 6; ++column)
        QTest::addRow("column %d", column) << column;
}

// Space turns the focus row's mark over, whichever cell has the focus, and nothing else: other
// rows, the selection and the order stay. Ctrl+Space toggles the row's selection instead.
void TestMessageListView::spaceTogglesMarkFromAnyColumn() {
    QFETCH(int, column);
    ViewFixture f;
    // The first row is selected and the focus sits on the second without selecting it, while
    // message 3 is already marked; any effect of Space on those would show.
    f.view.selectionModel()->select(f.list.index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.view.selectionModel()->setCurrentIndex(f.list.index(1, column),
                                             QItemSelectionModel::NoUpdate);
    f.list.SetChecked(3, true);

    QTest::keyClick(&f.view, Qt::Key_Space);
    // The focus cell did not move, so Space was not handled as a navigation key.
    QCOMPARE(f.view.currentIndex(), f.list.index(1, column));
    QVERIFY(f.list.IsChecked(2));
    QVERIFY(!f.list.IsChecked(1));
    QVERIFY(f.list.IsChecked(3));
    QVERIFY(f.view.selection()->IsSelected(1));
    QVERIFY(!f.view.selection()->IsSelected(2));

    // A second Space unmarks the row again.
    QTest::keyClick(&f.view, Qt::Key_Space);
    QVERIFY(!f.list.IsChecked(2));

    // Ctrl+Space adds the focus row to the selection and leaves its mark and the earlier selection
    // alone.
    QTest::keyClick(&f.view, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!f.list.IsChecked(2));
    QVERIFY(f.view.selection()->IsSelected(2));
    QVERIFY(f.view.selection()->IsSelected(1));
    QCOMPARE(RowTexts(f.list), (QStringList{"1", "2", "3"}));
}

// Asks the style where a styled delegate would draw the check indicator in this cell, so the click
// lands on the box whatever the style.
void TestMessageListView::checkBoxClickMarksRow() {
    ViewFixture f;
    const QModelIndex cell = f.list.index(1, 0);
    QStyleOptionViewItem option;
    option.initFrom(&f.view);
    option.rect = f.view.visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = f.list.RowText(2);
    const QRect box =
        f.view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &f.view);
    QVERIFY(!box.isEmpty());

    // Only message 2 is marked; the other rows stay unmarked.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(f.list.IsChecked(2));
    QVERIFY(!f.list.IsChecked(1));
    QVERIFY(!f.list.IsChecked(3));
    QCOMPARE(f.list.RowText(2), QString("2")); // no editor opened, no text changed

    // Clicking the text of a row selects it but does not mark it.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(2, 3));
    QVERIFY(!f.list.IsChecked(3));
    QVERIFY(f.view.selection()->IsSelected(3));
    QVERIFY(!f.view.selection()->IsSelected(2));
    QVERIFY(f.list.IsChecked(2));

    // Clicking the box again unmarks the row, even though that row is no longer selected.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(!f.list.IsChecked(2));
}

// A first click selects the row and the double click then reports one rowDoubleClicked; the
// selected row text is 3 afterwards.
void TestMessageListView::doubleClickIsReported() {
    ViewFixture f;
    QSignalSpy doubled(&f.view, &MessageListView::rowDoubleClicked);
    const QPoint at = f.cellCentre(2, 3);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(f.view.selectedRowText(), QString("3"));
    QCOMPARE(f.list.RowText(3), QString("3"));
}

// The selected row can be previewed by a double click anywhere in the list; a click beside the
// rows leaves the selection as it is.
void TestMessageListView::doubleClickBelowTheRowsKeepsTheSelection() {
    ViewFixture f;
    QSignalSpy doubled(&f.view, &MessageListView::rowDoubleClicked);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(1, 3));
    // 40 px below the last row and still inside the viewport, where no index lies.
    const QPoint below(f.cellCentre(2, 3).x(), f.view.visualRect(f.list.index(2, 3)).bottom() + 40);
    QVERIFY(!f.view.indexAt(below).isValid());
    QVERIFY(f.view.viewport()->rect().contains(below));

    // A click there must not clear the selection of message 2.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 1);
    // The double click below the rows still reports once, for the selected message.
    QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(f.view.selectedRowText(), QString("2"));
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 1);

    // Other buttons do not ask for a preview.
    QTest::mouseDClick(f.view.viewport(), Qt::RightButton, {}, below);
    QCOMPARE(doubled.count(), 1);
}

// Numbers of up to four digits must fit the number column; thirty digits must not.
void TestMessageListView::numbersShowInFull_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("cut");

    QTest::newRow("9") << "9" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("9999") << "9999" << false;
    QTest::newRow("far too long") << "123456789012345678901234567890" << true;
}

// In the list's own font, as the main window uses it.
void TestMessageListView::numbersShowInFull() {
    // An 8-point font, as the main window sets it; in it the short numbers must still fit without
    // a cut-off tooltip.
    QFETCH(QString, number);
    QFETCH(bool, cut);

    ViewFixture f;
    QFont small = f.view.font();
    small.setPointSize(8);
    f.view.setFont(small);
    // Position 4 appends a fourth row whose row text is the number.
    f.list.AddRow(4, number);
    f.list.ShowPendingRows();
    const QModelIndex cell = f.list.index(3, 0);
    // Waits until the view has laid the new row out before asking whether its text is cut off.
    QTRY_VERIFY(f.view.visualRect(cell).isValid());
    QCOMPARE(f.view.toolTipFor(cell), cut ? number : QString());
}

// toolTipFor gives a cell's whole text only when the column is too narrow to show it.
void TestMessageListView::cutOffCellsShowTheirTextAsTooltip() {
    ViewFixture f;
    const QString longSubject = QString(QStringLiteral("Ein sehr langer Betreff ")).repeated(8);
    const QString longSender = QStringLiteral("jemand.mit.langem.namen@sehr-lange-domain.example");
    f.list.SetSubItem(1, 3, longSubject);
    f.list.SetSubItem(1, 1, longSender);
    QCOMPARE(f.view.toolTipFor(f.list.index(0, 3)), longSubject);
    QCOMPARE(f.view.toolTipFor(f.list.index(0, 1)), longSender);
    // Cells that show their whole text, empty cells and places without a cell have none.
    QCOMPARE(f.view.toolTipFor(f.list.index(1, 3)), QString());
    QCOMPARE(f.view.toolTipFor(f.list.index(1, 0)), QString());
    // Column 6 is one of the three zero-width columns.
    QCOMPARE(f.view.toolTipFor(f.list.index(0, 6)), QString());
    QCOMPARE(f.view.toolTipFor(QModelIndex()), QString());
    // Wider, the subject fits and its tooltip goes.
    f.view.header()->resizeSection(3, 3000);
    QCOMPARE(f.view.toolTipFor(f.list.index(0, 3)), QString());
}

// Each case gives the column, one header line of a reply, what the cell shows and the tooltip
// expected.
void TestMessageListView::headersShowDecodedTooltips_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("headerLine");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tooltip");

    // As received: one character per byte.
    const QString encoded = QStringLiteral("=?UTF-8?Q?Gr=C3=BC=C3=9Fe?= am Rhein");
    QTest::newRow("encoded subject: decoded, received text as tooltip")
        << 3 << QStringLiteral("Subject: ") + encoded << QStringLiteral("Grüße am Rhein")
        << encoded;
    // Raw UTF-8 bytes taken as Latin-1, one character per byte, the way an unencoded header
    // arrives.
    const QString utf8Bytes = QString::fromLatin1("Gr\xc3\xbc\xc3\x9f aus K\xc3\xb6ln");
    // The byte 0x9F, read as Latin-1, is a C1 control: the tooltip draws it as "?".
    QTest::newRow("UTF-8 subject")
        << 3 << QStringLiteral("Subject: ") + utf8Bytes << QStringLiteral("Grüß aus Köln")
        << QString(utf8Bytes).replace(QChar(0x9F), u'?');
    // For addresses, the cell shows only the address and the tooltip shows the decoded whole
    // header.
    QTest::newRow("encoded sender: address, whole header as tooltip")
        << 1 << QStringLiteral("From: =?ISO-8859-1?Q?J=F6rg?= <j@x.de>") << QStringLiteral("j@x.de")
        << QStringLiteral("Jörg <j@x.de>");
    QTest::newRow("encoded recipient")
        << 2 << QStringLiteral("To: =?utf-8?b?w5xsaQ==?= <u@x.de>") << QStringLiteral("u@x.de")
        << QStringLiteral("Üli <u@x.de>");
    // A header that needs no decoding and fits its cell gets no tooltip.
    QTest::newRow("plain subject")
        << 3 << QStringLiteral("Subject: Treffen") << QStringLiteral("Treffen") << QString();
}

void TestMessageListView::headersShowDecodedTooltips() {
    QFETCH(int, column);
    QFETCH(QString, headerLine);
    QFETCH(QString, shown);
    QFETCH(QString, tooltip);

    ViewFixture f;
    f.view.header()->resizeSection(column, 2000); // nothing is cut off
    // TakeHeaderFields parses a POP3 reply, made of a status line, the header and the final dot
    // line, into the row at position 2.
    TakeHeaderFields(f.list, 2,
                     QStringLiteral("+OK\r\n") + headerLine + QStringLiteral("\r\n.\r\n"));
    const QModelIndex cell = f.list.index(1, column);
    QCOMPARE(f.view.toolTipFor(cell), tooltip);
    // The cell shows the decoded text. The tooltip shows the received text for a subject, or the
    // decoded whole header for an address.
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
}

// A header like "<b>..." must not turn into rich text in the tooltip either.
void TestMessageListView::tooltipIsShownAsPlainText() {
    ViewFixture f;
    const QString subject =
        QStringLiteral("<b>fett</b> <img src=x> ") + QString(QLatin1Char('x')).repeated(300);
    f.list.SetSubItem(1, 3, subject);
    const QModelIndex cell = f.list.index(0, 3);
    const QPoint at = f.view.visualRect(cell).center();
    // A real help event goes through the viewport's event handling, so the text reaching QToolTip
    // is what a user would see.
    QHelpEvent help(QEvent::ToolTip, at, f.view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(f.view.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    // The markup arrives escaped as entities, so QToolTip shows it as characters.
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;fett&lt;/b&gt; &lt;img src=x&gt;")));
    QVERIFY(!QToolTip::text().contains(QStringLiteral("<b>")));

    // Over a cell that shows everything, no tooltip.
    const QPoint plain = f.view.visualRect(f.list.index(1, 3)).center();
    QHelpEvent none(QEvent::ToolTip, plain, f.view.viewport()->mapToGlobal(plain));
    QCoreApplication::sendEvent(f.view.viewport(), &none);
    // QTRY waits until the tooltip has been hidden.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestMessageListView::sortIndicatorFollowsTheSortState_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("section");

    QTest::newRow("number") << 7 << 0;
    QTest::newRow("sender") << 1 << 1;
    QTest::newRow("recipient") << 2 << 2;
    QTest::newRow("subject") << 3 << 3;
    QTest::newRow("date") << 4 << 4;
    QTest::newRow("size") << 8 << 5;
}

void TestMessageListView::sortIndicatorFollowsTheSortState() {
    QFETCH(int, key);
    QFETCH(int, section);

    ViewFixture f;
    QHeaderView* header = f.view.header();
    QVERIFY(!header->isSortIndicatorShown());
    f.list.SetSortKey(key);
    QVERIFY(!header->isSortIndicatorShown()); // sorting is still off
    f.list.SetSortingOn(true);
    QVERIFY(header->isSortIndicatorShown());
    // Keys map back to sections: key 7 to number section 0, keys 1 to 4 to sections 1 to 4, and
    // key 8 to size section 5.
    QCOMPARE(header->sortIndicatorSection(), section);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // Changing the order while sorting is on turns the indicator at once, and it stays on the same
    // section.
    f.list.SetSortOrder(Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorSection(), section);
    // The view itself still never sorts.
    QVERIFY(!f.view.isSortingEnabled());
    // A new log-on switches sorting off, and the indicator goes.
    f.list.SetSortingOn(false);
    QVERIFY(!header->isSortIndicatorShown());
}

void TestMessageListView::selectedRowTextFollowsClickedRow() {
    ViewFixture f;
    QCOMPARE(f.view.selectedRowText(), QString());
    // Clicks the date cell of the second row; a click in any cell selects the whole row.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(1, 4));
    QCOMPARE(f.view.selectedRowText(), QString("2"));
    // The focus row follows its message through a sort.
    f.list.SetSortKey(8);
    f.list.SetSortingOn(true); // 2 3 1
    // Message 2 has the smallest size, 100, so the sort makes it model row 0, and the current
    // index moved with it.
    QCOMPARE(f.view.currentIndex().row(), 0);
    QCOMPARE(f.view.selectedRowText(), QString("2"));
}

void TestMessageListView::selectionCommandsWorkOnTheViewsSelection() {
    ViewFixture f;
    QVERIFY(f.view.selection());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(0, 3));
    // The Ctrl-click adds the third row without dropping the first.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 3));
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 2);

    QSignalSpy entered(&f.view, &MessageListView::enterPressed);
    // Stands in for the program's use of enterPressed, here wired to toggling the marks of every
    // selected row.
    connect(&f.view, &MessageListView::enterPressed, &f.view,
            [&f] { f.view.selection()->ToggleMarksOfSelection(); });
    QTest::keyClick(&f.view, Qt::Key_Return);
    QCOMPARE(entered.count(), 1);
    QVERIFY(f.list.IsChecked(1));
    QVERIFY(!f.list.IsChecked(2));
    QVERIFY(f.list.IsChecked(3));

    // Inverting a selection of the first and third of three rows leaves only model row 1.
    f.view.selection()->ApplySelectionCommand(MessageSelection::InvertSelection);
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 1);
    QVERIFY(f.view.selectionModel()->isRowSelected(1));

    // A new model gets a selection of its own.
    MessageList other;
    f.view.setModel(&other);
    // setModel rebuilds the selection, which then works on the new list and on the selection model
    // the view made for it.
    QCOMPARE(&f.view.selection()->list(), &other);
    QCOMPARE(&f.view.selection()->selectionModel(), f.view.selectionModel());
}

void TestMessageListView::appendedRowsShowWithoutUserAction() {
    ViewFixture f;
    FillLikeSession(f.list, {{4, 50, "g@x", "h@y", "vier", "Thu"}});
    // No ShowPendingRows: the batch timer must announce the fourth row by itself, and QTRY waits
    // until the view has laid it out.
    QTRY_VERIFY(f.view.visualRect(f.list.index(3, 3)).isValid());
    QCOMPARE(f.view.indexAt(f.cellCentre(3, 3)), f.list.index(3, 3));
    QVERIFY(f.view.visualRect(f.list.index(3, 3)).top() >
            f.view.visualRect(f.list.index(2, 3)).top());
}

// Rows read a moment ago must be reachable at once by the keyboard and by select-all.
void TestMessageListView::appendedRowsAreThereWhenTheUserActs() {
    ViewFixture f;
    // The click first gives the view a current row to move from.
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(0, 3));
    FillLikeSession(f.list,
                    {{4, 50, "g@x", "h@y", "vier", "Thu"}, {5, 60, "i@x", "j@y", "fünf", "Fri"}});
    // Pressed right after the fill, with no wait for the timer, End must still reach message 5 at
    // model row 4.
    QTest::keyClick(&f.view, Qt::Key_End);
    QCOMPARE(f.view.currentIndex().row(), 4);
    QCOMPARE(f.view.selectedRowText(), QString("5"));

    FillLikeSession(f.list, {{6, 70, "k@x", "l@y", "sechs", "Sat"}});
    // Ctrl+A must select all six rows, the one filled just now included.
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 6);
}

void TestMessageListView::scatteredSelectionChangesAreDrawn_data() {
    QTest::addColumn<int>("rows");
    // Twenty rows give 10 selected ranges, 400 rows give 200.
    QTest::newRow("few ranges") << 20;
    QTest::newRow("many ranges") << 400;
}

// Every visible row whose selection changed is drawn anew, whether the change has a few ranges
// or very many (every other row selected, then inverted).
void TestMessageListView::scatteredSelectionChangesAreDrawn() {
    QFETCH(int, rows);
    LongViewFixture f(rows);
    MessageList& list = f.list;
    MessageListView& view = f.view;
    PaintRecorder& recorder = f.recorder;
    // Waits for the first show and its paints to settle before clearing the record, so only paints
    // caused by the selection count.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(50);
    recorder.painted = QRegion();

    // True when every visible row from firstChanged onward, taking every step-th row, lies wholly
    // inside a painted region; the first row beyond the viewport ends the check.
    const auto drawnAnew = [&](int firstChanged, int step) {
        for (int r = firstChanged; r < rows; r += step) {
            const QRect row = f.rowRect(r);
            if (!row.intersects(view.viewport()->rect()))
                break;
            if (!recorder.painted.contains(row))
                return false;
        }
        return true;
    };

    QItemSelection everyOther;
    // One range per even row across all nine columns, so the change is scattered instead of
    // forming one block.
    for (int r = 0; r < rows; r += 2)
        everyOther.append(QItemSelectionRange(list.index(r, 0), list.index(r, 8)));
    view.selectionModel()->select(everyOther, QItemSelectionModel::Select);
    QTRY_VERIFY(drawnAnew(0, 2));
    // IsSelected is 1-based: row 1 is model row 0, which is selected, and row 2 is not.
    QVERIFY(view.selection()->IsSelected(1) && !view.selection()->IsSelected(2));

    QTest::qWait(50);
    recorder.painted = QRegion();
    // Inverting changes every row, so every visible row must be drawn anew.
    view.selection()->ApplySelectionCommand(MessageSelection::InvertSelection);
    QTRY_VERIFY(drawnAnew(0, 1));
    QVERIFY(!view.selection()->IsSelected(1) && view.selection()->IsSelected(2));
}

void TestMessageListView::appendedRowsRedrawTheRowsOnlyWhenInSight_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("sortedBeforeLayout");
    QTest::addColumn<bool>("redrawn");
    // A hundred rows fill the view, so a new last row is out of sight; three rows leave room, so
    // the new row shows.
    QTest::newRow("below a full view") << 100 << false << false;
    QTest::newRow("into a view not yet full") << 3 << false << true;
    QTest::newRow("below, sorted before the layout") << 100 << true << true;
}

// A listing appends rows far more often than anything in sight changes: rows appended below the
// visible ones leave those as drawn, while rows coming into sight, or a new order, are drawn.
void TestMessageListView::appendedRowsRedrawTheRowsOnlyWhenInSight() {
    QFETCH(int, rows);
    QFETCH(bool, sortedBeforeLayout);
    QFETCH(bool, redrawn);
    LongViewFixture f(rows);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QTest::qWait(50);
    // Kept to show that the new row was still taken in: the scroll range must grow even when
    // nothing is drawn.
    const int scrollRange = f.view.verticalScrollBar()->maximum();
    f.recorder.painted = QRegion();

    f.append(rows + 1, rows + 1);
    f.list.ShowPendingRows();
    if (sortedBeforeLayout) {
        // Largest first: the new row goes to the top.
        f.list.SetSortKey(8);
        f.list.SetSortOrder(Qt::DescendingOrder);
        f.list.SetSortingOn(true);
    }
    // Waits until the view knows the new last model row, then lets the paints settle.
    QTRY_VERIFY(f.view.visualRect(f.list.index(rows, 0)).isValid());
    QTest::qWait(50);
    // Descending by size puts the new message, the largest, first.
    const int newRow = sortedBeforeLayout ? 0 : rows;
    QCOMPARE(f.list.index(newRow, 0).data().toString(), QString::number(rows + 1));
    if (redrawn) {
        QVERIFY(f.recorder.painted.contains(f.rowRect(newRow)));
        QVERIFY(f.recorder.painted.contains(f.rowRect(0)));
    } else {
        // Row 0 stayed untouched: appending below a full view redraws nothing that is in sight.
        QVERIFY(!f.recorder.painted.intersects(f.rowRect(0)));
        QVERIFY(f.view.verticalScrollBar()->maximum() > scrollRange);
    }
}

void TestMessageListView::rowsAreDrawnAsTheToolkitDrawsThem_data() {
    QTest::addColumn<QString>("selected"); // one character per row: 1 selected, c one cell
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<int>("scrolledBy");
    QTest::newRow("scattered") << "1101001" << true << false << 0;
    QTest::newRow("none") << "0000000" << true << false << 0;
    QTest::newRow("all") << "1111111" << true << false << 0;
    QTest::newRow("disabled") << "1101001" << false << false << 0;
    QTest::newRow("right to left") << "0110101" << true << true << 0;
    QTest::newRow("scrolled sideways") << "1011001" << true << false << 80;
    // A 'c' selects one cell instead of a row, so the selection no longer consists of whole rows.
    QTest::newRow("single cell") << "10c0010" << true << false << 0;
}

// The list view draws a row's selection from one bit per row; the result is the toolkit's own
// drawing, pixel for pixel, beside a plain tree view sharing model and selection.
void TestMessageListView::rowsAreDrawnAsTheToolkitDrawsThem() {
    QFETCH(QString, selected);
    QFETCH(bool, enabled);
    QFETCH(bool, rightToLeft);
    QFETCH(int, scrolledBy);
    LongViewFixture f(int(selected.size()));
    // Marking two rows puts checked boxes into the compared area as well.
    f.list.SetChecked(2, true);
    f.list.SetChecked(3, true);
    // Both views in one window, so that both are drawn as active or inactive alike.
    QWidget window;
    // The fixture owns the view, but the layout makes the window its parent. The guard is declared
    // after window, so it runs first and takes the view back before the window deletes its
    // children.
    const auto giveBack = qScopeGuard([&f] { f.view.setParent(nullptr); }); // the fixture's
    auto* layout = new QHBoxLayout(&window);
    // A plain QTreeView set up like the list view, sharing its model and selection model, so both
    // show the same selection.
    auto* plain = new QTreeView;
    plain->setModel(&f.list);
    plain->setSelectionModel(f.view.selectionModel());
    plain->setItemDelegate(new QStyledItemDelegate(plain));
    plain->setRootIsDecorated(false);
    plain->setUniformRowHeights(true);
    plain->setAllColumnsShowFocus(true);
    plain->setSelectionBehavior(QAbstractItemView::SelectRows);
    plain->header()->setStretchLastSection(false);
    for (int c = 0; c < f.list.columnCount(); ++c)
        plain->header()->resizeSection(c, f.view.header()->sectionSize(c));
    layout->addWidget(&f.view);
    layout->addWidget(plain);
    // Enabled state, layout direction and size are set alike on both views.
    for (QTreeView* view : {static_cast<QTreeView*>(&f.view), plain}) {
        view->setEnabled(enabled);
        view->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        view->setFixedSize(450, 300);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each '1' goes through the list view's 1-based selection, while a 'c' goes straight to the
    // selection model for column 3 only.
    for (int r = 0; r < selected.size(); ++r) {
        if (selected[r] == QLatin1Char('1'))
            f.view.selection()->SetSelected(r + 1, true);
        if (selected[r] == QLatin1Char('c'))
            f.view.selectionModel()->select(f.list.index(r, 3), QItemSelectionModel::Select);
    }
    // The focus row is the toolkit's to draw; it lies below the rows compared.
    f.view.selectionModel()->setCurrentIndex(f.list.index(int(selected.size()) - 1, 0),
                                             QItemSelectionModel::NoUpdate);
    f.view.horizontalScrollBar()->setValue(scrolledBy);
    plain->horizontalScrollBar()->setValue(scrolledBy);
    // wholeRowBits is non-null while the selection consists of whole rows and null once a single
    // cell is selected.
    QCOMPARE(f.view.selection()->wholeRowBits() != nullptr, !selected.contains(QLatin1Char('c')));

    // The compared area ends below the second-last row, which leaves the focus row out.
    const QRect compared(0, 0, f.view.viewport()->width(),
                         f.rowRect(int(selected.size()) - 2).bottom() + 1);
    // Both viewports are grabbed over the same rectangle and compared pixel for pixel.
    const QImage drawn = f.view.viewport()->grab(compared).toImage();
    const QImage toolkit = plain->viewport()->grab(compared).toImage();
    QCOMPARE(drawn.size(), toolkit.size());
    QVERIFY(drawn == toolkit);
    // The rows compared show their selection: without it they look different.
    if (selected.contains(QLatin1Char('1'))) {
        f.view.selection()->ApplySelectionCommand(MessageSelection::ClearSelection);
        QVERIFY(f.view.viewport()->grab(compared).toImage() != drawn);
    }
}

// QTEST_MAIN creates a full QApplication, which showing and grabbing widgets needs.
QTEST_MAIN(TestMessageListView)
#include "tst_messagelistview.moc"
