/*
 * These tests drive the main window's message list through the fixture's fake socket. LogOn
 * answers each step of the log-on with a scripted reply, gives one header-only message per
 * subject, and then pushes the pending rows into the view. Each test makes its own fixture after
 * init clears the settings, and calls Load before anything else. The tests then check a
 * double-click preview, number tooltips, decoded subjects and the header's sort indicator.
 */
#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "session/session.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QHeaderView>
#include <QTest>

namespace {

// Logs on to a mailbox with the given subjects on the fake socket and reads the whole list.
void LogOn(Form1Fixture& f, const QStringList& subjects) {
    f.window->session().ConnectSession();
    f.socket->inject(QStringLiteral("+OK\r\n"));
    f.socket->inject(QStringLiteral("-ERR\r\n")); // CAPA
    f.socket->inject(QStringLiteral("+OK\r\n"));
    f.socket->inject(QStringLiteral("+OK\r\n"));
    // Message n gets a size reply of "+OK n 100" and a body that holds only its Subject header.
    for (int n = 1; n <= subjects.size(); ++n) {
        f.socket->inject(QStringLiteral("+OK %1 100\r\n").arg(n));
        f.socket->inject(QStringLiteral("+OK\r\nSubject: %1\r\n\r\n.\r\n").arg(subjects[n - 1]));
    }
    // The request after the last subject gets an error, so the list ends with exactly
    // subjects.size() rows.
    f.socket->inject(QStringLiteral("-ERR There's no message.\r\n"));
    // The rows are on the screen, as they would be a moment later.
    f.window->messageList().ShowPendingRows();
}

} // namespace

// The message list in the main window as a user meets it.
class TestForm1List : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void doubleClickBelowTheRowsPreviewsTheSelectedRow();
    void numbersFromHundredShowInFull();
    void encodedSubjectShownDecoded();
    void headerShowsTheSortColumn();
};

void TestForm1List::doubleClickBelowTheRowsPreviewsTheSelectedRow() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    LogOn(f, {QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")});
    // Clearing what the log-on sent leaves only the preview command for the comparison below.
    f.socket->sent.clear();
    MessageListView& view = f.window->messageListView();
    const auto cell = [&](int row) {
        return view.visualRect(f.window->messageList().index(row, 3));
    };
    // The view lays out rows asynchronously, so this waits until the last row has a rectangle.
    QTRY_VERIFY(cell(2).isValid());

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell(1).center());
    const QPoint below(cell(2).center().x(), cell(2).bottom() + 30);
    // A point 30 pixels below the last row must hit no index, or the double-click would land on a
    // row instead of empty space.
    QVERIFY(!view.indexAt(below).isValid());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, below);
    // Row 1 ("zwei") was clicked before, so the preview asks for message number 2.
    QCOMPARE(f.socket->sentText(), QStringLiteral("TOP 2 200\r\n"));
}

// The main window's small font: "Nr.:" holds three-digit numbers and more without cutting.
void TestForm1List::numbersFromHundredShowInFull() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    MessageList& list = f.window->messageList();
    for (int n = 1; n <= 1000; ++n)
        list.AddRow(n, QString::number(n));
    list.ShowPendingRows();
    MessageListView& view = f.window->messageListView();
    // Rows 99 and 999 hold the numbers 100 and 1000. An empty tooltip means their text fits the
    // column uncut.
    for (const int row : {99, 999}) {
        const QModelIndex number = list.index(row, 0);
        view.scrollTo(number);
        QTRY_VERIFY(view.visualRect(number).isValid());
        QCOMPARE(view.toolTipFor(number), QString());
    }
    // A thirteen-digit number cannot fit, so it lands at model row 1000 and its tooltip carries
    // the full text.
    list.AddRow(1001, QStringLiteral("1234567890123"));
    list.ShowPendingRows();
    QCOMPARE(view.toolTipFor(list.index(1000, 0)), QStringLiteral("1234567890123"));
}

void TestForm1List::encodedSubjectShownDecoded() {
    Form1Fixture f;
    f.window->Load();
    const QString encoded = QStringLiteral("=?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=");
    LogOn(f, {encoded});
    const QModelIndex subject = f.window->messageList().index(0, 3);
    QCOMPARE(subject.data().toString(), QStringLiteral("Grüße aus Köln"));
    // What the server sent stays in the list, and shows as the tooltip.
    QCOMPARE(f.window->messageListView().toolTipFor(subject), encoded);
    // SubItem addresses the same first message as row 1, so its rows count from 1.
    QCOMPARE(f.window->messageList().SubItem(1, 3), encoded);
}

void TestForm1List::headerShowsTheSortColumn() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    LogOn(f, {QStringLiteral("b"), QStringLiteral("a")});
    MessageListView& view = f.window->messageListView();
    QHeaderView* header = view.header();
    // Each click lands 5 pixels inside the section's left edge, at half the header's height.
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    QVERIFY(!header->isSortIndicatorShown());
    clickHeader(3);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same section reverses the order.
    clickHeader(3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(5); // "Größe:", sorted by its hidden key
    QCOMPARE(header->sortIndicatorSection(), 5);
    // Moving to another section keeps the current descending order.
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new log-on lists the mailbox unsorted.
    f.window->session().ConnectSession();
    QVERIFY(!header->isSortIndicatorShown());
}

QTEST_MAIN(TestForm1List)
#include "tst_form1list.moc"
