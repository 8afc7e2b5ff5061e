/*
 * Tests a POP3 session's deletion pass, its preview and the guards that refuse a user's command,
 * run against a fake mailbox through a rig of fake socket, list, prompts, log and window. Most
 * tests first read the whole list, then mark rows, start a command and inject server replies one
 * by one or all at once. They then compare the commands sent, the log text, the notices shown, the
 * status line and the list rows. Helpers build numbered mailboxes and the command sequence of a
 * fresh listing. They also bring a session to a chosen moment, so the data-driven guard test can
 * check that each refused command shows its notice and changes nothing else.
 */
#include "support/fakemailbox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Notice expected when a command is refused because the list is not complete: guards uses it for
// both the ListLoading and DeletionPass moments.
const QString loadingNotice =
    QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ...");
// Notice expected while a preview reply is awaited or only partly in, in guards and
// previewThenDeletionIsRefused.
const QString replyNotice = QStringLiteral(
    "Bitte warten Sie, bis die Antwort des Servers vollständig eingetroffen ist ...");
// Notice expected once the connection is known to be gone: after a server drop, after an aborted
// session and for the second command in silentlyLostConnectionEndsTheCommand.
const QString noConnectionNotice =
    QStringLiteral("Es besteht keine Verbindung zum POP3-Server mehr. Bitte melden Sie sich "
                   "erneut an (\"Bei POP3-Server anmelden\").");
// Shown with the Error icon when a command finds the socket closed at the moment of sending, as
// opposed to the refusal before sending.
const QString notSentText = QStringLiteral("Der Befehl konnte nicht gesendet werden: Die "
                                           "Verbindung zum POP3-Server besteht nicht mehr.");

// Where a session can stand when the user asks for a command.
enum class Moment {
    ListLoading,     // the header of message 1 is awaited
    DeletionPass,    // the NOOP of a deletion pass is awaited
    PreviewAwaited,  // nothing of the preview reply has come yet
    PreviewArriving, // part of it has come
    ConnectionLost,  // the server closed the resting connection
    AfterAbort,      // a refused preview ended the session
};

// The commands a user can start.
enum class Caller { DeleteMarked, RequestDeletion, RequestPreview, SortByColumn };

} // namespace

// QTest::addColumn and QFETCH store column values in QVariant, so both enums need a declared
// metatype to serve as test data.
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Caller)

namespace {

// Messages 1 to count, message n of size 100 * n and with the subject "Betreff n".
FakeMailbox numberedMailbox(int count) {
    // Every body is empty, so a message's size and header come only from its number: count 3 gives
    // sizes 100, 200 and 300.
    FakeMailbox box;
    for (int n = 1; n <= count; ++n)
        box.messages.append(
            {100 * n, QStringLiteral("Subject: Betreff %1\r\nFrom: s%1@example.org\r\n").arg(n),
             QString()});
    return box;
}

// The list is read; the session rests. Returns the number of commands answered.
qsizetype readList(SessionRig& rig, FakeMailbox& box) {
    // The number of commands sent so far marks where later commands begin; tests pass it to
    // sent.mid() and AnswerAll, so only commands after the listing are compared or answered.
    Converse(rig, box);
    return rig.socket.sent.size();
}

// The commands of reading a mailbox of count messages.
QStringList listing(int count) {
    // The log-on commands, then LIST and TOP per message, then a LIST one past the last. For
    // example, count 2 gives CAPA, USER, PASS, LIST 1, TOP 1 0, LIST 2, TOP 2 0, LIST 3, and count
    // 0 gives only the log-on and LIST 1.
    QStringList commands{"CAPA\r\n", "USER anna\r\n", "PASS geheim\r\n"};
    for (int n = 1; n <= count; ++n)
        commands << QStringLiteral("LIST %1\r\n").arg(n) << QStringLiteral("TOP %1 0\r\n").arg(n);
    return commands << QStringLiteral("LIST %1\r\n").arg(count + 1);
}

// The first header line of each message still in the mailbox, in mailbox order, such as "Subject:
// Betreff 3"; tests use it to see which messages a pass removed.
QStringList subjects(const FakeMailbox& box) {
    QStringList all;
    for (const auto& m : box.messages)
        all << m.header.section(QStringLiteral("\r\n"), 0, 0);
    return all;
}

// Brings a session on a mailbox of three messages, with row 1 marked, to the moment.
void Reach(SessionRig& rig, FakeMailbox& box, Moment moment) {
    // This moment needs a conversation stopped halfway: each sent command is answered in order
    // until the last one sent is TOP 1 0, which stays unanswered. Row 1 is marked only after that,
    // so the marking is not part of the reply traffic.
    if (moment == Moment::ListLoading) {
        rig.session.ConnectSession();
        rig.socket.inject(box.greeting);
        for (qsizetype answered = 0; rig.socket.sent.last() != QStringLiteral("TOP 1 0\r\n");)
            rig.socket.inject(box.reply(rig.socket.sent[answered++]));
        rig.list.SetChecked(1, true);
        return;
    }
    // Every other moment starts from a fully read list with row 1 marked.
    Converse(rig, box);
    rig.list.SetChecked(1, true);
    switch (moment) {
    // Handled by the early return above; listed so the switch covers every value.
    case Moment::ListLoading:
        break;
    case Moment::DeletionPass:
        rig.session.DeleteMarked();
        break;
    // The TOP for message 2 goes out and nothing is injected, so the whole reply is still awaited.
    case Moment::PreviewAwaited:
        rig.session.RequestPreview(QStringLiteral("2"));
        break;
    case Moment::PreviewArriving:
        rig.session.RequestPreview(QStringLiteral("2"));
        // The first line and a header line of the reply, without the final dot line, so the reply
        // is incomplete.
        rig.socket.inject(QStringLiteral("+OK\r\nSubject: Betreff 2\r\n"));
        break;
    case Moment::ConnectionLost:
        rig.socket.dropConnection();
        break;
    case Moment::AfterAbort:
        // A three-message mailbox has no message 9; previewRefused shows that such a -ERR ends the
        // session with " Abbruch wegen Fehler".
        rig.session.RequestPreview(QStringLiteral("9"));
        rig.socket.inject(QStringLiteral("-ERR There's no message 9.\r\n"));
        break;
    }
}

// Starts one user command with a fixed argument, the same way for guards and
// silentlyLostConnectionEndsTheCommand.
void Call(SessionRig& rig, Caller caller) {
    switch (caller) {
    case Caller::DeleteMarked:
        rig.session.DeleteMarked();
        break;
    case Caller::RequestDeletion:
        // The answer is queued before the call because the question is asked inside
        // RequestDeletion. In guards it is expected only in the rows without a connection.
        rig.prompts.answerNext(Prompts::Answer::Yes); // should the question come
        rig.session.RequestDeletion();
        break;
    case Caller::RequestPreview:
        rig.session.RequestPreview(QStringLiteral("1"));
        break;
    case Caller::SortByColumn:
        // guards checks that LastSortColumn stays 0 afterwards, so a refused sort must not record
        // column 4.
        rig.session.SortByColumn(4);
        break;
    }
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

    void guards_data();
    void guards();
    void previewThenDeletionIsRefused();
    void requestDeletionAsksFirst_data();
    void requestDeletionAsksFirst();
    void lineAfterAPreviewIsOnlyLogged();
    void silentlyLostConnectionEndsTheCommand_data();
    void silentlyLostConnectionEndsTheCommand();
};

void TestDeletion::marksTwoAndFiveLogOrder() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(6);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(5, true);
    // Only the log written from here on is compared, so the log-on and listing lines before it do
    // not matter.
    const int logStart = int(rig.log.text().size());

    rig.session.DeleteMarked();
    // The list counts as incomplete as soon as the pass starts; this is what makes other commands
    // give loadingNotice during the DeletionPass moment.
    QCOMPARE(rig.session.Record().ListComplete, false);
    QCOMPARE(rig.window.status, QStringLiteral(" Die markierten Mails werden gelöscht ..."));
    // The fake mailbox answers everything sent from the offset on, including the new log-on and
    // listing that follow QUIT.
    AnswerAll(rig, box, answered);

    QCOMPARE(rig.socket.sent.mid(answered),
             QStringList({"NOOP\r\n", "DELE 2\r\n", "DELE 5\r\n", "QUIT\r\n"}) + listing(4));
    // The step numbers in the log show the pass: 2001 for NOOP, 2002 for each DELE, 2003 for QUIT.
    // Each DELE reply is followed by its info line, and the fresh connection comes after a line of
    // 90 underscores.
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
    // Four rows remain, and row 2 now shows message 3, whose subject is in column 3.
    QCOMPARE(rig.list.Count(), 4);
    QCOMPARE(rig.list.SubItem(2, 3), QStringLiteral("Betreff 3"));
    QCOMPARE(rig.session.Record().ListComplete, true);
    // A successful pass shows no prompt at all.
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestDeletion::sortedListDeletesTheMarkedMessages_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("deletes"); // in the order of the rows shown
    const QStringList largestFirst{"DELE 11\r\n", "DELE 10\r\n", "DELE 3\r\n"};
    // Message n has size 100 * n, so descending size puts 11 (1100), 10 (1000) and 3 (300) in that
    // order; descending number gives the same order.
    QTest::newRow("by size, descending") << 8 << int(Qt::DescendingOrder) << largestFirst;
    // As text: "Betreff 3" before "Betreff 11" before "Betreff 10".
    QTest::newRow("by subject, descending")
        << 3 << int(Qt::DescendingOrder) << QStringList{"DELE 3\r\n", "DELE 11\r\n", "DELE 10\r\n"};
    QTest::newRow("by number, descending") << 7 << int(Qt::DescendingOrder) << largestFirst;
}

void TestDeletion::sortedListDeletesTheMarkedMessages() {
    QFETCH(int, key);
    QFETCH(int, order);
    QFETCH(QStringList, deletes);

    SessionRig rig;
    FakeMailbox box = numberedMailbox(12);
    const qsizetype answered = readList(rig, box);
    rig.list.SetSortOrder(Qt::SortOrder(order));
    rig.list.SetSortKey(key);
    rig.list.SetSortingOn(true);
    // Sorting has taken effect: in descending order the first row is not message 1.
    QVERIFY(rig.list.RowText(1) != QStringLiteral("1"));
    // Marks are set by the message number shown in the row, not by position, so the same three
    // messages are marked whatever the sort.
    for (int position = 1; position <= rig.list.Count(); ++position) {
        const int number = rig.list.RowText(position).toInt();
        rig.list.SetChecked(position, number == 3 || number == 10 || number == 11);
    }
    rig.session.DeleteMarked();
    AnswerAll(rig, box, answered);

    // The DELEs follow the rows as shown, not the message numbers, and the fresh listing covers
    // the nine that remain.
    QCOMPARE(rig.socket.sent.mid(answered),
             QStringList{"NOOP\r\n"} + deletes + QStringList{"QUIT\r\n"} + listing(9));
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

    QCOMPARE(rig.socket.sent.mid(answered),
             QStringList({"NOOP\r\n", "DELE 1\r\n", "DELE 2\r\n", "DELE 3\r\n", "DELE 4\r\n",
                          "DELE 5\r\n", "QUIT\r\n"}) +
                 listing(0));
    // Deleting every message leaves an empty mailbox, so the fresh listing is just the log-on and
    // a refused LIST 1, and the list ends empty but complete.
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

    // With no row marked nothing is sent, not even the NOOP, and the list stays complete.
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
    const qsizetype answered = readList(rig, box);
    rig.list.SetSortOrder(Qt::DescendingOrder);
    rig.list.SetSortKey(7);
    // Sorted by number, descending, the six rows show 6, 5, 4, 3, 2, 1, so rows 2 and 3 hold
    // messages 5 and 4.
    rig.list.SetSortingOn(true); // message 4 now stands in row 3
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(3, true);
    // calls records every socket action, including close, unlike sent, which holds only commands.
    const qsizetype calls = rig.socket.calls.size();
    rig.session.DeleteMarked();
    // Each +OK releases exactly one further command: the NOOP reply brings DELE 5, the DELE 5
    // reply brings DELE 4.
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 5\r\n"}));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 5\r\n", "DELE 4\r\n"}));
    rig.socket.inject(QStringLiteral("-ERR Message is locked.\r\n"));

    // The message number sent with DELE is named, not the row.
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Nachricht 4 ließ sich nicht löschen!"));
    // No QUIT: the connection is only closed.
    QCOMPARE(rig.socket.calls.mid(calls),
             QStringList({"send NOOP\r\n", "send DELE 5\r\n", "send DELE 4\r\n", "close"}));
    // The failed pass leaves the six rows and both marks in place, and no new listing is read.
    QCOMPARE(rig.list.Count(), 6);
    QVERIFY(rig.list.IsChecked(2) && rig.list.IsChecked(3));
    QCOMPARE(rig.window.buttonEnabled[1], false);
}

void TestDeletion::refusedQuit() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(2);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(1, true);
    const qsizetype calls = rig.socket.calls.size();
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 1\r\n", "QUIT\r\n"}));
    rig.socket.inject(QStringLiteral("-ERR Disk full\r\n"));
    // A refused QUIT shows its own notice, and the connection is closed without the new log-on
    // that follows a successful pass.
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Problem bei der Übernahme der Löschungen."));
    // No new log-on.
    QCOMPARE(rig.socket.calls.mid(calls),
             QStringList({"send NOOP\r\n", "send DELE 1\r\n", "send QUIT\r\n", "close"}));
    QCOMPARE(rig.list.Count(), 2);
}

void TestDeletion::marksChangedDuringThePass() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(5);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(4, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    // The mark of each row is read only when the pass reaches it, so marks changed mid-pass count
    // from the next row on.
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 2\r\n"}));
    // Row 1 was passed already; row 4 loses its mark, row 5 gains one.
    rig.list.SetChecked(1, true);
    rig.list.SetChecked(4, false);
    rig.list.SetChecked(5, true);
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 2\r\n", "DELE 5\r\n"}));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.socket.sent.mid(answered),
             QStringList({"NOOP\r\n", "DELE 2\r\n", "DELE 5\r\n", "QUIT\r\n"}));
}

void TestDeletion::timeOutDuringThePass() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n")); // NOOP; DELE 1 gets no answer
    // 120 ticks without a reply to DELE 1 bring the notice of no answer for two minutes; the
    // connection is then closed and the list and its mark stay as they were.
    for (int i = 0; i < 120; ++i)
        rig.session.Tick();
    QVERIFY(rig.prompts.lastText().startsWith(QStringLiteral("Keine Antwort seit 2 Minute(n).")));
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"NOOP\r\n", "DELE 1\r\n"}));
    QCOMPARE(rig.socket.calls.last(), QStringLiteral("close"));
    QCOMPARE(rig.list.Count(), 3);
    QVERIFY(rig.list.IsChecked(1));
}

void TestDeletion::noConnectionSendsNothing() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype sent = readList(rig, box);
    rig.list.SetChecked(1, true);
    rig.socket.dropConnection(); // the server ends the resting connection

    // A full copy of calls, so that even a close or a new connection attempt by either command
    // would show as a difference.
    const QStringList calls = rig.socket.calls;
    rig.session.DeleteMarked();
    rig.session.RequestPreview(QStringLiteral("1"));
    QCOMPARE(rig.socket.sent.size(), sent);
    QCOMPARE(rig.socket.calls, calls);
    // The box that the server ended the connection, then one notice per command.
    QCOMPARE(rig.prompts.shown.size(), 3);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Information);
    // Shown when the drop happens, before either command; the two commands each add only
    // noConnectionNotice.
    QCOMPARE(rig.prompts.shown[0].text, Session::ConnectionEndedText(1, false));
    for (const FakePrompts::Shown& notice : rig.prompts.shown.mid(1))
        QCOMPARE(notice.text, noConnectionNotice);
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
    QCOMPARE(rig.socket.sent.mid(answered), QStringList{"TOP 2 200\r\n"});
    // Step 3000 is the preview step, which also appears in the log as SEND(3000).
    QCOMPARE(rig.session.Record().Step, 3000);
    const QString reply = box.reply(rig.socket.sent.last());
    // One more command has now been answered, so answered - 1 below is the index of this first
    // TOP.
    ++answered;
    // The reply arrives in three parts (40 characters, 900, then the rest); previewReady must not
    // fire until the final dot line is in.
    rig.socket.inject(reply.left(40));
    rig.socket.inject(reply.mid(40, 900));
    QCOMPARE(shown.size(), 0);
    rig.socket.inject(reply.mid(940));

    QCOMPARE(shown.size(), 1);
    const QString text = shown[0][0].toString();
    QCOMPARE(text, reply);
    QCOMPARE(
        shown[0][1].toString(),
        QStringLiteral("Boxfeger - MAILHOST für ANNA, erste (max.) 200 Zeilen der Nachricht 2"));
    QVERIFY(text.contains(QStringLiteral("\r\n..punkt\r\n")));
    QVERIFY(text.endsWith(QStringLiteral("Zeile 200\r\n.\r\n")));
    // The marker line is counted three times, matching the three parts injected.
    QCOMPARE(
        rig.log.text().count(QStringLiteral("[ Kopf und etwas Text der Nachricht 2 eingelesen ]")),
        3);
    // The timer that watches for a reply is stopped once the preview is complete.
    QVERIFY(!rig.window.tickRunning);

    // Asking again asks the server again.
    rig.session.RequestPreview(QStringLiteral("2"));
    // The text is not cached: the same preview asked again sends a second TOP.
    QCOMPARE(rig.socket.sent.mid(answered - 1), QStringList({"TOP 2 200\r\n", "TOP 2 200\r\n"}));
}

void TestDeletion::previewRefused() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(1);
    readList(rig, box);
    rig.session.RequestPreview(QStringLiteral("7"));
    rig.socket.inject(QStringLiteral("-ERR There's no message 7.\r\n"));
    // A refused TOP shows its notice and ends the session, the AfterAbort moment that guards uses.
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("TOP nicht OK"));
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
}

// Every command a user can start is refused, with its notice and nothing sent, while the list
// is read, while a reply is arriving and without a connection.
void TestDeletion::guards_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("asked"); // the question to delete comes before the notice

    // Each moment is paired with the notice it must give: 6 moments by 3 callers make 18 rows,
    // plus the two sorting rows below.
    const QList<std::tuple<const char*, Moment, QString>> moments{
        {"list loading", Moment::ListLoading, loadingNotice},
        {"deletion pass", Moment::DeletionPass, loadingNotice},
        {"preview awaited", Moment::PreviewAwaited, replyNotice},
        {"preview arriving", Moment::PreviewArriving, replyNotice},
        {"connection lost", Moment::ConnectionLost, noConnectionNotice},
        {"after an abort", Moment::AfterAbort, noConnectionNotice}};
    const QList<std::pair<const char*, Caller>> callers{
        {"DeleteMarked", Caller::DeleteMarked},
        {"RequestDeletion", Caller::RequestDeletion},
        {"RequestPreview", Caller::RequestPreview}};
    for (const auto& [momentName, moment, notice] : moments) {
        for (const auto& [callerName, caller] : callers) {
            // The connection is looked at once the user has confirmed, as the marks are.
            const bool asked = caller == Caller::RequestDeletion && notice == noConnectionNotice;
            QTest::addRow("%s: %s", momentName, callerName) << moment << caller << notice << asked;
        }
    }
    // Sorting needs only the whole list.
    QTest::newRow("list loading: SortByColumn")
        << Moment::ListLoading << Caller::SortByColumn << loadingNotice << false;
    // Sorting is refused only while the list is incomplete, so only the two moments that leave it
    // incomplete are tested for it.
    QTest::newRow("deletion pass: SortByColumn")
        << Moment::DeletionPass << Caller::SortByColumn << loadingNotice << false;
}

void TestDeletion::guards() {
    QFETCH(Moment, moment);
    QFETCH(Caller, caller);
    QFETCH(QString, notice);
    QFETCH(bool, asked);

    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    Reach(rig, box, moment);
    // Everything a refused command could change is saved first, so the comparisons below show that
    // only the prompts grew, by one notice, or two when the question came first.
    const QStringList calls = rig.socket.calls;
    const QString log = rig.log.text();
    const qsizetype shown = rig.prompts.shown.size();
    const PopSession before = rig.session.Record();
    const QStringList rows = rig.rows();
    const QString status = rig.window.status;
    const bool awaited = rig.session.ReplyAwaited();

    Call(rig, caller);

    QCOMPARE(rig.prompts.shown.size(), shown + (asked ? 2 : 1));
    if (asked)
        QCOMPARE(rig.prompts.shown[shown].text,
                 QStringLiteral("Alle markierten Nachrichten löschen?"));
    QCOMPARE(rig.prompts.shown.last().text, notice);
    QCOMPARE(rig.prompts.shown.last().icon, Prompts::Icon::Information);
    QCOMPARE(rig.prompts.shown.last().buttons, Prompts::Buttons::Ok);
    QCOMPARE(rig.socket.calls, calls);
    QCOMPARE(rig.log.text(), log);
    // Step, message index, list state and awaited reply must all be unchanged, or the next server
    // reply would be matched against the wrong step.
    QCOMPARE(rig.session.Record().Step, before.Step);
    QCOMPARE(rig.session.Record().MessageIndex, before.MessageIndex);
    QCOMPARE(rig.session.Record().ListComplete, before.ListComplete);
    QCOMPARE(rig.session.ReplyAwaited(), awaited);
    QCOMPARE(rig.rows(), rows);
    QCOMPARE(rig.window.status, status);
    // No row sorts before the call, so 0 means the refused SortByColumn recorded nothing.
    QCOMPARE(rig.session.LastSortColumn(), 0);
}

// The two commands back to back: the second must not go out while the first one's reply is
// awaited, or every later reply would be judged one step off.
void TestDeletion::previewThenDeletionIsRefused() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(1, true);
    QSignalSpy shown(&rig.session, &Session::previewReady);

    rig.session.RequestPreview(QStringLiteral("2"));
    rig.session.DeleteMarked();

    QCOMPARE(rig.socket.sent.mid(answered), QStringList{"TOP 2 200\r\n"});
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].text, replyNotice);
    // The step stays at the preview, and the status still reads as a fully read account, not a
    // deletion in progress.
    QCOMPARE(rig.session.Record().Step, 3000);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));

    // The reply is taken for the preview it answers.
    const QString reply = box.reply(QStringLiteral("TOP 2 200\r\n"));
    rig.socket.inject(reply);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0][0].toString(), reply);
    // The preview is taken, and the step is still 3000 because the refused deletion never took
    // over.
    QCOMPARE(rig.session.Record().Step, 3000);

    // Once it is complete, the deletion goes ahead.
    rig.session.DeleteMarked();
    // Answering starts one past the offset, as the TOP was answered above.
    AnswerAll(rig, box, answered + 1);
    QCOMPARE(rig.socket.sent.mid(answered),
             QStringList({"TOP 2 200\r\n", "NOOP\r\n", "DELE 1\r\n", "QUIT\r\n"}) + listing(2));
    // Still only the one notice from the refused attempt: the second deletion raised none.
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(subjects(box), QStringList({"Subject: Betreff 2", "Subject: Betreff 3"}));
}

void TestDeletion::requestDeletionAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestDeletion::requestDeletionAsksFirst() {
    QFETCH(bool, yes);
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype answered = readList(rig, box);
    rig.list.SetChecked(3, true);

    rig.prompts.answerNext(yes ? Prompts::Answer::Yes : Prompts::Answer::No);
    rig.session.RequestDeletion();

    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].text, QStringLiteral("Alle markierten Nachrichten löschen?"));
    // A question whose default button is No. Only Yes starts the pass, which sends the NOOP and
    // marks the list as incomplete; No sends nothing.
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Question);
    QCOMPARE(rig.prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    QCOMPARE(rig.socket.sent.mid(answered), yes ? QStringList{"NOOP\r\n"} : QStringList());
    QCOMPARE(rig.session.Record().ListComplete, !yes);
}

// A server may end a connection that rests after a preview with a last line of its own. It
// answers nothing: it is logged, and neither judged as the preview nor added to it.
void TestDeletion::lineAfterAPreviewIsOnlyLogged() {
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    const qsizetype answered = readList(rig, box);
    QSignalSpy shown(&rig.session, &Session::previewReady);
    rig.session.RequestPreview(QStringLiteral("1"));
    const QString reply = box.reply(QStringLiteral("TOP 1 200\r\n"));
    rig.socket.inject(reply);
    QCOMPARE(shown.size(), 1);
    const QString logBefore = rig.log.text();

    const QString farewell = QStringLiteral("-ERR Disconnected for inactivity.\r\n");
    rig.socket.inject(farewell);

    // The stray line is only appended to the log as received, with no info line and no prompt.
    QCOMPARE(rig.log.text(), logBefore + QStringLiteral("<-- RECEIVED: ") + farewell);
    QCOMPARE(shown.size(), 1);
    QVERIFY(rig.prompts.shown.isEmpty());
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QVERIFY(!rig.window.tickRunning);
    // The connection stays open and usable, as the next preview shows.
    QVERIFY(rig.session.ConnectionOpen());

    // The next preview gets exactly its own reply.
    rig.session.RequestPreview(QStringLiteral("1"));
    rig.socket.inject(reply);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1][0].toString(), reply);
    QCOMPARE(rig.socket.sent.mid(answered), QStringList({"TOP 1 200\r\n", "TOP 1 200\r\n"}));

    rig.socket.dropConnection();
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Information);
    // The real drop later still gives its Information box and status, so the stray line did not
    // count as the end.
    QCOMPARE(rig.prompts.shown[0].text, Session::ConnectionEndedText(0, false));
    QCOMPARE(rig.window.status, QStringLiteral(" Verbindung vom Server beendet"));
}

void TestDeletion::silentlyLostConnectionEndsTheCommand_data() {
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<QString>("sendLine");
    // The expected log line of each command's first send: 2001 for the NOOP of a deletion, 3000
    // for the TOP of a preview of message 1.
    QTest::newRow("deletion") << Caller::DeleteMarked << QStringLiteral("--> SEND(2001): NOOP\r\n");
    QTest::newRow("preview") << Caller::RequestPreview
                             << QStringLiteral("--> SEND(3000): TOP 1 200\r\n");
}

// The connection is gone without a word from the socket: the command that finds it gone ends
// the session with a message instead of waiting for a reply that cannot come.
void TestDeletion::silentlyLostConnectionEndsTheCommand() {
    QFETCH(Caller, caller);
    QFETCH(QString, sendLine);
    SessionRig rig;
    FakeMailbox box = numberedMailbox(3);
    readList(rig, box);
    rig.list.SetChecked(1, true);
    const QStringList sent = rig.socket.sent;
    const QString logBefore = rig.log.text();
    // The socket is marked closed without any signal, so the session learns it only when it tries
    // to send.
    rig.socket.open = false;

    Call(rig, caller);

    QCOMPARE(rig.socket.sent, sent);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown[0].icon, Prompts::Icon::Error);
    QCOMPARE(rig.prompts.shown[0].text, notSentText);
    // The send is still logged, though nothing reached the socket.
    QCOMPARE(rig.log.text(), logBefore + sendLine);
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    // After the abort button 0 is enabled and button 1 disabled, the timer is stopped and the
    // session counts the connection as closed. The list stays complete with its three rows.
    QCOMPARE(rig.window.buttonEnabled[0], true);
    QCOMPARE(rig.window.buttonEnabled[1], false);
    QVERIFY(!rig.window.tickRunning);
    QVERIFY(!rig.session.ConnectionOpen());
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.list.Count(), 3);

    // The next command is refused before it is sent.
    Call(rig, caller);
    QCOMPARE(rig.prompts.shown.size(), 2);
    QCOMPARE(rig.prompts.shown[1].text, noConnectionNotice);
    // The second attempt is refused before sending, so it adds a notice but no log line.
    QCOMPARE(rig.log.text(), logBefore + sendLine);
}

// Runs the test object with a QCoreApplication, which QSignalSpy and the session's signals need,
// and no GUI.
QTEST_GUILESS_MAIN(TestDeletion)
#include "tst_deletion.moc"
