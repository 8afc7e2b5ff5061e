// Sorting is a session command: refused, with its notice, whenever the list is not complete.

#include "list/messagelist.h"
#include "support/fakemailbox.h"
#include "support/sessionrig.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The notice is compared character for character, so any change to the wording in the session must
// be made here as well.
const QString WaitNotice =
    QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ...");

// Sizes are 100 * (5 - n): message 1 has 400 and message 4 has 100, so ordering by size reverses
// the arrival order. Each subject carries its own n, which makes the order visible.
FakeMailbox FourMessages() {
    FakeMailbox box;
    for (int n = 1; n <= 4; ++n)
        box.messages.append(
            {100 * (5 - n), QStringLiteral("Subject: %1\r\n").arg(n), QStringLiteral("Text\r\n")});
    return box;
}

// Rows are numbered from 1 to Count(); an empty list gives an empty QStringList.
QStringList RowTexts(const MessageList& list) {
    QStringList texts;
    for (int i = 1; i <= list.Count(); ++i)
        texts << list.RowText(i);
    return texts;
}

} // namespace

class TestSessionSort : public QObject {
    Q_OBJECT

private slots:
    void sortsWhenTheListIsComplete();
    void refusedWhileTheListIsNotComplete_data();
    void refusedWhileTheListIsNotComplete();
};

void TestSessionSort::sortsWhenTheListIsComplete() {
    SessionRig rig;
    FakeMailbox box = FourMessages();
    Converse(rig, box);
    // Ascending sizes 100, 200, 300 and 400 belong to messages 4, 3, 2 and 1.
    rig.session.SortByColumn(6); // size, ascending
    QCOMPARE(RowTexts(rig.list), QStringList({"4", "3", "2", "1"}));
    // Sorting the same column a second time flips the order to descending.
    rig.session.SortByColumn(6);
    QCOMPARE(RowTexts(rig.list), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(rig.session.LastSortColumn(), 6);
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestSessionSort::refusedWhileTheListIsNotComplete_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("before the first log-on") << "fresh";
    QTest::newRow("while reading") << "reading";
    QTest::newRow("during a deletion pass after sorting") << "deleting";
}

void TestSessionSort::refusedWhileTheListIsNotComplete() {
    QFETCH(QString, state);
    SessionRig rig;
    FakeMailbox box = FourMessages();
    if (state == QLatin1String("reading")) {
        rig.session.ConnectSession();
        // The loop below stops after two rows have arrived, so the LIST that would end the list is
        // never answered.
        rig.socket.inject(box.greeting);
        // Answers command after command until two rows are there.
        while (rig.list.Count() < 2)
            rig.socket.inject(box.reply(rig.socket.sent.last()));
    } else if (state == QLatin1String("deleting")) {
        // Sorting twice leaves LastSortColumn at 6. The deletion then starts from a sorted list,
        // and NOOP is the last command sent.
        Converse(rig, box);
        rig.session.SortByColumn(6);
        rig.session.SortByColumn(6);
        rig.list.SetChecked(1, true);
        rig.session.DeleteMarked();
        QCOMPARE(rig.socket.sent.last(), QStringLiteral("NOOP\r\n"));
    }
    QVERIFY(!rig.session.Record().ListComplete);

    // Everything a sort could change is captured here: rows, sort settings, layout signals and
    // sent commands.
    const QStringList before = RowTexts(rig.list);
    const int lastColumn = rig.session.LastSortColumn();
    const int key = rig.list.SortKey();
    const bool on = rig.list.SortingOn();
    const Qt::SortOrder order = rig.list.SortOrder();
    const QStringList sent = rig.socket.sent;
    QSignalSpy layout(&rig.list, &QAbstractItemModel::layoutChanged);
    rig.prompts.shown.clear();

    // In the fresh state no column has been sorted yet, so column 1 stands in for the last sort
    // column.
    for (int column : {4, 6, lastColumn > 0 ? lastColumn : 1})
        rig.session.SortByColumn(column);

    // Each of the three attempts is refused separately and shows its own notice.
    QCOMPARE(rig.prompts.shown.size(), 3);
    for (const FakePrompts::Shown& box : rig.prompts.shown) {
        QCOMPARE(box.text, WaitNotice);
        QCOMPARE(box.icon, Prompts::Icon::Information);
    }
    QCOMPARE(RowTexts(rig.list), before);
    QCOMPARE(rig.session.LastSortColumn(), lastColumn);
    QCOMPARE(rig.list.SortKey(), key);
    QCOMPARE(rig.list.SortingOn(), on);
    QCOMPARE(rig.list.SortOrder(), order);
    QCOMPARE(layout.count(), 0);
    QCOMPARE(rig.socket.sent, sent);
}

QTEST_GUILESS_MAIN(TestSessionSort)
#include "tst_sessionsort.moc"
