#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "messagelistfill.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

namespace {

// A shown view on a list of three messages, created fresh for each test.
struct ViewFixture {
    ViewFixture() {
        FillLikeSession(list, {{1, 300, "a@x", "b@y", "<b>x</b>", "Mon"},
                               {2, 100, "c@x", "d@y", "zwei", "Tue"},
                               {3, 200, "e@x", "f@y", "drei", "Wed"}});
        list.ShowPendingRows();
        view.setModel(&list);
        view.resize(700, 300);
        view.show();
    }
    QPoint cellCentre(int row, int column) const {
        return view.visualRect(list.index(row, column)).center();
    }

    MessageList list;
    MessageListView view;
};

} // namespace

class TestMessageListView : public QObject {
    Q_OBJECT

private slots:
    void columnsAsDesigned();
    void headerClickIsReportedNotSorted_data();
    void headerClickIsReportedNotSorted();
    void enterIsReportedAndPassedOn_data();
    void enterIsReportedAndPassedOn();
    void checkBoxClickMarksRow();
    void doubleClickIsReported();
    void selectedRowTextFollowsClickedRow();
    void selectionCommandsWorkOnTheViewsSelection();
    void appendedRowsShowWithoutUserAction();
    void appendedRowsAreThereWhenTheUserActs();
};

void TestMessageListView::columnsAsDesigned() {
    ViewFixture f;
    QHeaderView* header = f.view.header();
    const QStringList headers = {"Nr.:",   "Von:", "An:", "Betreff:", "Erhalten",
                                 "Größe:", "",     "",    ""};
    // Design widths in twips at 15 twips per pixel.
    const QList<int> widths = {40, 96, 96, 200, 96, 53, 0, 0, 0};
    QCOMPARE(header->count(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(f.list.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
        QCOMPARE(header->sectionSize(c), widths[c]);
    }
    QCOMPARE(header->defaultAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QVERIFY(!header->stretchLastSection());
    QVERIFY(header->sectionsClickable());
    QVERIFY(!f.view.isSortingEnabled());
    QVERIFY(f.view.uniformRowHeights());
    QCOMPARE(f.view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(f.view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(f.view.editTriggers(), QAbstractItemView::NoEditTriggers);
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

void TestMessageListView::enterIsReportedAndPassedOn() {
    QFETCH(int, key);
    QFETCH(int, reports);
    ViewFixture f;
    f.view.setCurrentIndex(f.list.index(1, 0));
    QSignalSpy entered(&f.view, &MessageListView::enterPressed);
    QSignalSpy activated(&f.view, &QAbstractItemView::activated);
    QTest::keyClick(&f.view, Qt::Key(key));
    QCOMPARE(entered.count(), reports);
    // The list's own handling of the key still runs: Enter activates the focus row.
    QCOMPARE(activated.count(), reports);
    QCOMPARE(RowTexts(f.list), (QStringList{"1", "2", "3"}));
}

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

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, box.center());
    QVERIFY(!f.list.IsChecked(2));
}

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

void TestMessageListView::selectedRowTextFollowsClickedRow() {
    ViewFixture f;
    QCOMPARE(f.view.selectedRowText(), QString());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(1, 4));
    QCOMPARE(f.view.selectedRowText(), QString("2"));
    // The focus row follows its message through a sort.
    f.list.SetSortKey(8);
    f.list.SetSortingOn(true); // 2 3 1
    QCOMPARE(f.view.currentIndex().row(), 0);
    QCOMPARE(f.view.selectedRowText(), QString("2"));
}

void TestMessageListView::selectionCommandsWorkOnTheViewsSelection() {
    ViewFixture f;
    QVERIFY(f.view.selection());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(0, 3));
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier, f.cellCentre(2, 3));
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 2);

    QSignalSpy entered(&f.view, &MessageListView::enterPressed);
    connect(&f.view, &MessageListView::enterPressed, &f.view,
            [&f] { f.view.selection()->ToggleMarksOfSelection(); });
    QTest::keyClick(&f.view, Qt::Key_Return);
    QCOMPARE(entered.count(), 1);
    QVERIFY(f.list.IsChecked(1));
    QVERIFY(!f.list.IsChecked(2));
    QVERIFY(f.list.IsChecked(3));

    f.view.selection()->ApplySelectionCommand(MessageSelection::InvertSelection);
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 1);
    QVERIFY(f.view.selectionModel()->isRowSelected(1));

    // A new model gets a selection of its own.
    MessageList other;
    f.view.setModel(&other);
    QCOMPARE(&f.view.selection()->list(), &other);
    QCOMPARE(&f.view.selection()->selectionModel(), f.view.selectionModel());
}

void TestMessageListView::appendedRowsShowWithoutUserAction() {
    ViewFixture f;
    FillLikeSession(f.list, {{4, 50, "g@x", "h@y", "vier", "Thu"}});
    QTRY_VERIFY(f.view.visualRect(f.list.index(3, 3)).isValid());
    QCOMPARE(f.view.indexAt(f.cellCentre(3, 3)), f.list.index(3, 3));
    QVERIFY(f.view.visualRect(f.list.index(3, 3)).top() >
            f.view.visualRect(f.list.index(2, 3)).top());
}

// Rows read a moment ago must be reachable at once by the keyboard and by select-all.
void TestMessageListView::appendedRowsAreThereWhenTheUserActs() {
    ViewFixture f;
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.cellCentre(0, 3));
    FillLikeSession(f.list,
                    {{4, 50, "g@x", "h@y", "vier", "Thu"}, {5, 60, "i@x", "j@y", "fünf", "Fri"}});
    QTest::keyClick(&f.view, Qt::Key_End);
    QCOMPARE(f.view.currentIndex().row(), 4);
    QCOMPARE(f.view.selectedRowText(), QString("5"));

    FillLikeSession(f.list, {{6, 70, "k@x", "l@y", "sechs", "Sat"}});
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.view.selectionModel()->selectedRows().size(), 6);
}

QTEST_MAIN(TestMessageListView)
#include "tst_messagelistview.moc"
