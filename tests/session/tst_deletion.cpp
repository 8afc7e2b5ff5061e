#include "support/fakemailbox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Messages 1 to count, message n of size 100 * n and with the subject "Betreff n".
FakeMailbox numberedMailbox(int count) {
    FakeMailbox box;
    for (int n = 1; n <= count; ++n)
        box.messages.append(
            {100 * n, QStringLiteral("Subject: Betreff %1\r\nFrom: s%1@example.org\r\n").arg(n),
             QString()});
    return box;
}

// The list is read; the session rests. Returns the number of commands answered.
qsizetype readList(SessionRig& rig, FakeMailbox& box) {
    Converse(rig, box);
    return rig.socket.sent.size();
}

QStringList subjects(const FakeMailbox& box) {
    QStringList all;
    for (const auto& m : box.messages)
        all << m.header.section(QStringLiteral("\r\n"), 0, 0);
    return all;
}

} // namespace

class TestDeletion : public QObject {
    Q_OBJECT

private slots:
    void marksTwoAndFiveLogOrder();
    void sortedListDeletesTheMarkedMessages_data();
    void sortedListDeletesTheMarkedMessages();
    void allMarkedEmptiesTheMailbox();
    void nothingMarkedSendsNothing();
    void refusedDeleKeepsEverything();
    void refusedQuit();
    void marksChangedDuringThePass();
    void timeOutDuringThePass();
    void noConnectionSendsNothing();
    void previewShowsTheReplyExactly();
    void previewRefused();
};

void TestDeletion::marksTwoAndFiveLogOrder() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(6);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(5, true);
    const int logStart = int(rig.log.text().size());

    rig.session.DeleteMarked();
    QCOMPARE(rig.session.Record().ListComplete, false);
    QCOMPARE(rig.window.status, QStringLiteral(" Die markierten Mails werden gelöscht ..."));
    AnswerAll(rig, box, answered);

    QCOMPARE(rig.socket.sent.mid(answered, 4),
             QStringList({"NOOP\r\n", "DELE 2\r\n", "DELE 5\r\n", "QUIT\r\n"}));
    const QString pass = rig.log.text().mid(logStart);
    const QString info = QStringLiteral("     [ Nachricht wurde gelöscht ]\r\n\r\n");
    QVERIFY(pass.startsWith(
        "--> SEND(2001): NOOP\r\n<-- RECEIVED: +OK\r\n"
        "--> SEND(2002): DELE 2\r\n<-- RECEIVED: +OK Marked to be deleted.\r\n" +
        info + "--> SEND(2002): DELE 5\r\n<-- RECEIVED: +OK Marked to be deleted.\r\n" + info +
        "--> SEND(2003): QUIT\r\n<-- RECEIVED: +OK Logging out.\r\n"
        "     [ Verbindung wurde abgebaut ]\r\n\r\n" +
        QString(90, QLatin1Char('_')) + "\r\n--> Connecting to mailhost, Port 110\r\n\r\n"));

    // The mailbox is read afresh, without the two.
    QCOMPARE(subjects(box), QStringList({"Subject: Betreff 1", "Subject: Betreff 3",
                                         "Subject: Betreff 4", "Subject: Betreff 6"}));
    QCOMPARE(rig.list.Count(), 4);
    QCOMPARE(rig.list.SubItem(2, 3), QStringLiteral("Betreff 3"));
    QCOMPARE(rig.session.Record().ListComplete, true);
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestDeletion::sortedListDeletesTheMarkedMessages_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");
    QTest::newRow("by size, descending") << 8 << int(Qt::DescendingOrder);
    QTest::newRow("by subject, descending") << 3 << int(Qt::DescendingOrder);
    QTest::newRow("by number, descending") << 7 << int(Qt::DescendingOrder);
}

void TestDeletion::sortedListDeletesTheMarkedMessages() {
    QFETCH(int, key);
    QFETCH(int, order);

    SessionRig rig;
    FakeMailbox box = numberedMailbox(12);
    const qsizetype answered = readList(rig, box);
    rig.list.SetSortOrder(Qt::SortOrder(order));
    rig.list.SetSortKey(key);
    rig.list.SetSortingOn(true);
    QVERIFY(rig.list.RowText(1) != QStringLiteral("1"));
    for (int position = 1; position <= rig.list.Count(); ++position) {
        const int number = rig.list.RowText(position).toInt();
        rig.list.SetChecked(position, number == 3 || number == 10 || number == 11);
    }
    rig.session.DeleteMarked();
    AnswerAll(rig, box, answered);

    QStringList deleted = rig.socket.sent.filter(QStringLiteral("DELE "));
    deleted.sort();
    QCOMPARE(deleted, QStringList({"DELE 10\r\n", "DELE 11\r\n", "DELE 3\r\n"}));
    QCOMPARE(box.messages.size(), 9);
    for (const QString& s : subjects(box))
        QVERIFY(!s.endsWith(QStringLiteral(" 3")) && !s.endsWith(QStringLiteral(" 10")) &&
                !s.endsWith(QStringLiteral(" 11")));
}

void TestDeletion::allMarkedEmptiesTheMailbox() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(5);
    const qsizetype answered = readList(rig, box);
    for (int position = 1; position <= 5; ++position)
        rig.list.SetChecked(position, true);
    rig.session.DeleteMarked();
    AnswerAll(rig, box, answered);

    QCOMPARE(rig.socket.sent.filter(QStringLiteral("DELE ")).size(), 5);
    QVERIFY(box.messages.isEmpty());
    QCOMPARE(rig.list.Count(), 0);
    QCOMPARE(rig.session.Record().ListComplete, true);
    QCOMPARE(rig.window.buttonEnabled[1], true);
}

void TestDeletion::nothingMarkedSendsNothing() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype sent = readList(rig, box);
    rig.session.DeleteMarked();

    QCOMPARE(rig.socket.sent.size(), sent);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].text,
             QStringLiteral("Sie haben keine Nachrichten zum Löschen markiert ..."));
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(rig.session.Record().ListComplete, true);
}

void TestDeletion::refusedDeleKeepsEverything() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(6);
    readList(rig, box);
    rig.list.SetSortOrder(Qt::DescendingOrder);
    rig.list.SetSortKey(7);
    rig.list.SetSortingOn(true); // message 4 now stands in row 3
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(3, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("DELE 5\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("DELE 4\r\n"));
    rig.socket.inject(QStringLiteral("-ERR Message is locked.\r\n"));

    // The message number sent with DELE is named, not the row.
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Nachricht 4 ließ sich nicht löschen!"));
    QVERIFY(!rig.socket.sent.contains(QStringLiteral("QUIT\r\n")));
    QCOMPARE(rig.socket.calls.last(), QStringLiteral("close"));
    QCOMPARE(rig.list.Count(), 6);
    QVERIFY(rig.list.IsChecked(2) && rig.list.IsChecked(3));
    QCOMPARE(rig.window.buttonEnabled[1], false);
}

void TestDeletion::refusedQuit() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(2);
    readList(rig, box);
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("QUIT\r\n"));
    rig.socket.inject(QStringLiteral("-ERR Disk full\r\n"));
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Problem bei der Übernahme der Löschungen."));
    QCOMPARE(rig.list.Count(), 2);
}

void TestDeletion::marksChangedDuringThePass() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(5);
    readList(rig, box);
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(4, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("DELE 2\r\n"));
    // Row 1 was passed already; row 4 loses its mark, row 5 gains one.
    rig.list.SetChecked(1, true);
    rig.list.SetChecked(4, false);
    rig.list.SetChecked(5, true);
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("DELE 5\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("QUIT\r\n"));
    QCOMPARE(rig.socket.sent.filter(QStringLiteral("DELE ")).size(), 2);
}

void TestDeletion::timeOutDuringThePass() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    readList(rig, box);
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n")); // NOOP; DELE 1 gets no answer
    for (int i = 0; i < 120; ++i)
        rig.session.Timeout().Tick();
    QVERIFY(rig.prompts.lastText().startsWith(QStringLiteral("Keine Antwort seit 2 Minute(n).")));
    QVERIFY(!rig.socket.sent.contains(QStringLiteral("QUIT\r\n")));
    QCOMPARE(rig.list.Count(), 3);
    QVERIFY(rig.list.IsChecked(1));
}

void TestDeletion::noConnectionSendsNothing() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype sent = readList(rig, box);
    rig.list.SetChecked(1, true);
    rig.socket.dropConnection(); // the server ends the resting connection

    rig.session.DeleteMarked();
    rig.session.RequestPreview(QStringLiteral("1"));
    QCOMPARE(rig.socket.sent.size(), sent);
    QCOMPARE(rig.prompts.shown.size(), 2);
    QVERIFY(rig.prompts.shown[0].text.contains(QStringLiteral("erneut an")));
    QCOMPARE(rig.session.Record().ListComplete, true);
}

void TestDeletion::previewShowsTheReplyExactly() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    QString body;
    for (int i = 1; i <= 250; ++i)
        body += (i == 7 ? QStringLiteral("..punkt") : QStringLiteral("Zeile %1").arg(i)) +
                QStringLiteral("\r\n");
    box.messages[1].body = body;
    qsizetype answered = readList(rig, box);
    QSignalSpy shown(&rig.session, &Session::previewReady);

    rig.session.RequestPreview(QStringLiteral("2"));
    QCOMPARE(rig.lastSent(), QStringLiteral("TOP 2 200\r\n"));
    QCOMPARE(rig.session.Record().Step, 3000);
    const QString reply = box.reply(rig.lastSent());
    ++answered;
    rig.socket.inject(reply.left(40));
    rig.socket.inject(reply.mid(40, 900));
    QCOMPARE(shown.size(), 0);
    rig.socket.inject(reply.mid(940));

    QCOMPARE(shown.size(), 1);
    const QString text = shown[0][0].toString();
    QCOMPARE(text, reply);
    QVERIFY(text.contains(QStringLiteral("\r\n..punkt\r\n")));
    QVERIFY(text.endsWith(QStringLiteral("Zeile 200\r\n.\r\n")));
    QCOMPARE(
        rig.log.text().count(QStringLiteral("[ Kopf und etwas Text der Nachricht 2 eingelesen ]")),
        3);
    QVERIFY(!rig.window.tickRunning);

    // Asking again asks the server again.
    rig.session.RequestPreview(QStringLiteral("2"));
    QCOMPARE(rig.socket.sent.size(), answered + 1);
    QCOMPARE(rig.lastSent(), QStringLiteral("TOP 2 200\r\n"));
}

void TestDeletion::previewRefused() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(1);
    readList(rig, box);
    rig.session.RequestPreview(QStringLiteral("7"));
    rig.socket.inject(QStringLiteral("-ERR There's no message 7.\r\n"));
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("TOP nicht OK"));
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
}

QTEST_GUILESS_MAIN(TestDeletion)
#include "tst_deletion.moc"
