// A listing sent ahead of its replies (the server announces PIPELINING) against the same
// mailbox walked one command at a time: the rows, the captions and the log must read the same,
// however the server's data is cut into pieces.
#include "session/replytext.h"
#include "session/stepmachine.h"
#include "support/fakemailbox.h"
#include "support/sessionrig.h"
#include "support/tcpsessionrig.h"
#include "support/transcript.h"

#include <QTest>

namespace {

FakeMailbox mailbox(int count) {
    FakeMailbox box;
    for (int n = 1; n <= count; ++n)
        box.messages.append(
            {100 + n,
             QStringLiteral("From: Absender %1 <a%1@example.org>\r\nTo: b@example.org\r\n"
                            "Subject: Nachricht %1\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n")
                 .arg(n),
             {}});
    return box;
}

// A mailbox whose server takes commands ahead, and a session logged on to it up to its STAT,
// answered with the count when stat is true.
FakeMailbox logOnAhead(SessionRig& rig, int messages, bool stat = true) {
    FakeMailbox box = mailbox(messages);
    box.capabilities = QStringLiteral("USER\r\nPIPELINING\r\n");
    rig.session.ConnectSession();
    for (const QString& reply : {box.greeting, box.reply(QStringLiteral("CAPA")),
                                 QStringLiteral("+OK\r\n"), QStringLiteral("+OK Logged in.\r\n")})
        rig.socket.inject(reply);
    if (stat)
        rig.socket.inject(box.reply(QStringLiteral("STAT")));
    return box;
}

// The session reads the mailbox; the server's replies to all commands sent so far are cut into
// pieces of `piece` characters (0: each reply whole, as it is asked).
void listWithPieces(SessionRig& rig, FakeMailbox& box, int piece) {
    if (piece == 0) {
        Converse(rig, box);
        return;
    }
    rig.session.ConnectSession();
    QString pending = box.greeting;
    qsizetype answered = 0;
    for (int round = 0; round < 100000; ++round) {
        // Every command line sent so far gets its reply, in order.
        const QStringList lines = SentLines(rig);
        for (; answered < lines.size(); ++answered)
            pending += box.reply(lines[answered]);
        if (pending.isEmpty())
            break;
        const QString next = pending.left(piece);
        pending.remove(0, next.size());
        rig.socket.inject(next);
    }
}

} // namespace

class TestSessionPipelined : public QObject {
    Q_OBJECT

private slots:
    void sameAsOneAtATime_data();
    void sameAsOneAtATime();
    void windowIsBounded();
    void logOnGoesInOneWrite_data();
    void logOnGoesInOneWrite();
    void misbehavingListing_data();
    void misbehavingListing();
    void rowsBeforeALossAreKept();
    void statRefusedWalksOneAtATime();
    void stallMidWindowMeetsTheTimeOut();
    void dropMidWindowEndsTheSession();
    void overTcpAgainstTheScriptedServer_data();
    void overTcpAgainstTheScriptedServer();
};

void TestSessionPipelined::sameAsOneAtATime_data() {
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("piece");
    QTest::addColumn<bool>("ids");

    for (bool ids : {false, true})
        for (int messages : {0, 1, 3, 300})
            for (int piece : {0, 1, 7, 64, 100000})
                if (messages < 300 || piece != 1)
                    QTest::addRow("%d messages, pieces of %d%s", messages, piece,
                                  ids ? ", by ids" : "")
                        << messages << piece << ids;
}

void TestSessionPipelined::sameAsOneAtATime() {
    QFETCH(int, messages);
    QFETCH(int, piece);
    QFETCH(bool, ids);

    SessionRig walked;
    Transcript walkedLog(walked.log);
    FakeMailbox plain = mailbox(messages);
    Converse(walked, plain);
    QVERIFY(walked.session.Record().ListComplete);
    QVERIFY(!walked.socket.sentText().contains(QStringLiteral("STAT")));

    // One command at a time: the walk, or the listing by ids on a server without PIPELINING.
    SessionRig byIds;
    Transcript byIdsLog(byIds.log);
    if (ids) {
        FakeMailbox oneAtATime = mailbox(messages);
        oneAtATime.capabilities = QStringLiteral("TOP\r\nUSER\r\nUIDL\r\n");
        listWithPieces(byIds, oneAtATime, piece);
        QVERIFY(byIds.session.Record().ListComplete);
        QVERIFY(byIds.socket.sentText().contains(QStringLiteral("UIDL\r\n")));
        QCOMPARE(byIds.rows(), walked.rows());
    }
    const SessionRig& sequential = ids ? byIds : walked;
    const Transcript& sequentialLog = ids ? byIdsLog : walkedLog;

    SessionRig ahead;
    Transcript aheadLog(ahead.log);
    FakeMailbox pipelining = mailbox(messages);
    pipelining.capabilities = ids ? QStringLiteral("TOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n")
                                  : QStringLiteral("TOP\r\nUSER\r\nPIPELINING\r\n");
    // Captions as the window saw them, in order.
    QStringList captions;
    QObject::connect(&ahead.session, &Session::displayChanged, [&] {
        if (captions.isEmpty() || captions.last() != ahead.session.Display().listFrameCaption)
            captions << ahead.session.Display().listFrameCaption;
    });
    listWithPieces(ahead, pipelining, piece);

    QVERIFY(ahead.socket.sentText().contains(QStringLiteral("STAT\r\n")));
    QVERIFY(ahead.prompts.shown.isEmpty());
    QVERIFY(ahead.session.Record().ListComplete);
    QVERIFY(!ahead.session.ReplyAwaited());
    QCOMPARE(ahead.rows(), walked.rows());
    // Pieces that cut a header repeat its info line as in the walk, where the network cuts it.
    QCOMPARE(aheadLog.walk(true), sequentialLog.walk(true));
    if (piece == 0 || piece >= 100000)
        QCOMPARE(aheadLog.walk(), sequentialLog.walk());
    QCOMPARE(ahead.window.status, sequential.window.status);
    QCOMPARE(ahead.window.listFrameCaption, sequential.window.listFrameCaption);
    QCOMPARE(ahead.session.Record().Step, sequential.session.Record().Step);
    QCOMPARE(ahead.session.Record().MessageIndex, sequential.session.Record().MessageIndex);
    // The count grew one row at a time, as in the walk; by ids, all rows came at once.
    if (messages > 0)
        QCOMPARE(captions.filter(QStringLiteral("Nachrichten)")).size(), ids ? 1 : messages);
}

// However large the mailbox, no more than the window is on its way before replies come, and it
// is topped up in one write once half of it has been answered.
void TestSessionPipelined::windowIsBounded() {
    SessionRig rig;
    FakeMailbox box = logOnAhead(rig, StepMachine::PipelineWindow, false);
    QVERIFY(rig.socket.sentText().endsWith(QStringLiteral("PASS geheim\r\nSTAT\r\n")));
    rig.socket.inject(box.reply(QStringLiteral("STAT")));
    const auto inFlight = [&] { return SentLines(rig).size() - 4; }; // after CAPA USER PASS STAT
    QCOMPARE(inFlight(), StepMachine::PipelineWindow);
    QVERIFY(rig.socket.sentText().endsWith(
        QStringLiteral("LIST %1\r\nTOP %1 0\r\n").arg(StepMachine::PipelineWindow / 2)));
    const qsizetype writes = rig.socket.sent.size();
    // Replies to half the window less one: nothing more goes out.
    const QStringList lines = SentLines(rig);
    qsizetype answered = 4;
    for (; answered < 4 + StepMachine::PipelineWindow / 2 - 1; ++answered)
        rig.socket.inject(box.reply(lines[answered]));
    QCOMPARE(rig.socket.sent.size(), writes);
    // One more: the window is full again, in a single write.
    rig.socket.inject(box.reply(lines[answered++]));
    QCOMPARE(rig.socket.sent.size(), writes + 1);
    QCOMPARE(inFlight() - (answered - 4), qsizetype(StepMachine::PipelineWindow));
    QCOMPARE(rig.list.Count(), StepMachine::PipelineWindow / 4);
}

// A server that takes commands in batches gets the name, the password and the listing's first
// commands in one write; a refused name or password ends the session there, and a server that
// deletes what is read (EXPIRE 0) gets nothing of the listing before the user has answered.
void TestSessionPipelined::logOnGoesInOneWrite_data() {
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("userReply");
    QTest::addColumn<QString>("passReply");
    QTest::addColumn<QString>("batch");         // the write after CAPA's reply
    QTest::addColumn<QStringList>("afterPass"); // the writes after the replies to USER and PASS
    QTest::addColumn<bool>("aborted");

    const QString ok = QStringLiteral("+OK\r\n");
    const QString logOn = QStringLiteral("USER anna\r\nPASS geheim\r\n");
    QTest::newRow("by ids") << "USER\r\nPIPELINING\r\nUIDL\r\n"
                            << ok << ok << logOn + "STAT\r\nUIDL\r\nLIST\r\n"
                            << QStringList{} << false;
    QTest::newRow("walk") << "USER\r\nPIPELINING\r\n"
                          << ok << ok << logOn + "STAT\r\n"
                          << QStringList{} << false;
    QTest::newRow("EXPIRE 0: the listing waits for the question")
        << "USER\r\nPIPELINING\r\nUIDL\r\nEXPIRE 0\r\n"
        << ok << ok << logOn << QStringList{"STAT\r\nUIDL\r\nLIST\r\n"} << false;
    QTest::newRow("one at a time") << "USER\r\nUIDL\r\n"
                                   << ok << ok << "USER anna\r\n"
                                   << QStringList{"PASS geheim\r\n", "STAT\r\n"} << false;
    QTest::newRow("name refused") << "USER\r\nPIPELINING\r\nUIDL\r\n"
                                  << "-ERR wer?\r\n"
                                  << "-ERR\r\n"
                                  << logOn + "STAT\r\nUIDL\r\nLIST\r\n"
                                  << QStringList{} << true;
    QTest::newRow("password refused") << "USER\r\nPIPELINING\r\n"
                                      << ok << "-ERR [AUTH]\r\n"
                                      << logOn + "STAT\r\n"
                                      << QStringList{} << true;
}

void TestSessionPipelined::logOnGoesInOneWrite() {
    QFETCH(QString, capabilities);
    QFETCH(QString, userReply);
    QFETCH(QString, passReply);
    QFETCH(QString, batch);
    QFETCH(QStringList, afterPass);
    QFETCH(bool, aborted);

    SessionRig rig;
    FakeMailbox box = mailbox(2);
    box.capabilities = capabilities;
    rig.prompts.answerNext(Prompts::Answer::Yes); // lists despite EXPIRE 0
    rig.session.ConnectSession();
    rig.socket.inject(box.greeting);
    rig.socket.inject(box.reply(QStringLiteral("CAPA")));
    QCOMPARE(rig.socket.sent.last(), batch);
    const qsizetype writes = rig.socket.sent.size();
    // Whatever followed a refusal in the same data is not looked at.
    rig.socket.inject(userReply + (aborted ? passReply + "+OK 2 300\r\n" : QString()));
    if (!aborted)
        rig.socket.inject(passReply);
    QCOMPARE(rig.socket.sent.mid(writes, afterPass.size()), afterPass);
    QCOMPARE(!rig.prompts.shown.isEmpty() && rig.prompts.shown.last().icon == Prompts::Icon::Error,
             aborted);
    if (aborted) {
        QCOMPARE(rig.socket.sent.size(), writes);
        QCOMPARE(rig.list.Count(), 0);
        QVERIFY(!rig.log.text().contains(QStringLiteral("SEND(1001): STAT")));
    }
}

// A server whose replies to a listing sent ahead do not match their commands: a reply
// skipped, doubled, swapped with the next, followed by an extra line, or wrong, at each
// position, and counts (STAT) that are not the number of messages. On its first connection the
// server misbehaves once; on the next it answers correctly.
void TestSessionPipelined::misbehavingListing_data() {
    QTest::addColumn<QString>("fault"); // skip, double, swap, extra, wrong or a STAT reply
    QTest::addColumn<QString>("at");    // the command whose reply goes wrong
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("outcome"); // again: read anew one command at a time; as is:
                                          // proven as it came; waits: for the missing reply

    const QStringList commands = {"LIST 1", "TOP 1 0", "LIST 2", "TOP 2 0",
                                  "LIST 3", "TOP 3 0", "LIST 4"};
    for (const QString fault : {"skip", "double", "swap", "extra", "wrong"}) {
        for (const QString& at : commands) {
            // The refusal that ends the list: doubled, swapped with nothing or followed by a
            // line, it comes after the proof; skipped, it never comes.
            QString outcome = QStringLiteral("again");
            if (at == QLatin1String("LIST 4"))
                outcome = fault == QLatin1String("skip")    ? QStringLiteral("waits")
                          : fault == QLatin1String("wrong") ? QStringLiteral("again")
                                                            : QStringLiteral("as is");
            QTest::addRow("%s %s", qPrintable(fault), qPrintable(at))
                << fault << at << 3 << outcome;
        }
    }
    QTest::newRow("more than counted") << "+OK 2 300\r\n"
                                       << "STAT" << 5 << "again";
    QTest::newRow("fewer than counted") << "+OK 9 300\r\n"
                                        << "STAT" << 3 << "again";
    QTest::newRow("none though counted") << "+OK 4 300\r\n"
                                         << "STAT" << 0 << "again";
}

void TestSessionPipelined::misbehavingListing() {
    QFETCH(QString, fault);
    QFETCH(QString, at);
    QFETCH(int, messages);
    QFETCH(QString, outcome);

    SessionRig sequential;
    FakeMailbox plain = mailbox(messages);
    Converse(sequential, plain);

    SessionRig rig;
    FakeMailbox box = mailbox(messages);
    box.capabilities = QStringLiteral("USER\r\nPIPELINING\r\n");
    // Whenever deletion is offered, every row shows its own message.
    int offered = 0;
    QObject::connect(&rig.session, &Session::displayChanged, [&] {
        if (!rig.session.Display().deleteEnabled)
            return;
        ++offered;
        QCOMPARE(rig.rows(), sequential.rows().mid(0, rig.list.Count()));
    });

    rig.session.ConnectSession();
    const auto connects = [&] {
        return rig.socket.calls.filter(QStringLiteral("connect ")).size();
    };
    QString pending = box.greeting;
    QString held; // a reply swapped with the next one
    qsizetype answered = 0;
    qsizetype seen = connects();
    for (int round = 0; round < 1000 && !pending.isEmpty(); ++round) {
        rig.socket.inject(std::exchange(pending, QString()));
        const QStringList lines = SentLines(rig);
        if (connects() != seen) {
            // A new connection: what the old one had on its way is answered no more.
            seen = connects();
            answered = lines.size();
            pending = box.greeting;
            continue;
        }
        for (; answered < lines.size(); ++answered) {
            const QString& line = lines[answered];
            QString reply = box.reply(line);
            if (seen == 1 && line == at) {
                if (at == QLatin1String("STAT"))
                    reply = fault;
                else if (fault == QLatin1String("skip"))
                    reply.clear();
                else if (fault == QLatin1String("double"))
                    reply += reply;
                else if (fault == QLatin1String("extra"))
                    reply += QStringLiteral("+OK\r\n");
                else if (fault == QLatin1String("wrong"))
                    reply =
                        line.startsWith(QLatin1String("LIST"))
                            ? QStringLiteral("+OK %1 100\r\n").arg(LeadingNumber(line.mid(5)) + 1)
                            : QStringLiteral("-ERR No such message\r\n");
                else if (fault == QLatin1String("swap"))
                    held = std::exchange(reply, QString());
            } else if (!held.isEmpty()) {
                reply += std::exchange(held, QString());
            }
            pending += reply;
        }
        // A reply held back for one that never comes goes out last.
        if (pending.isEmpty())
            pending = std::exchange(held, QString());
    }

    QVERIFY2(rig.prompts.shown.isEmpty(), qPrintable(rig.prompts.lastText()));
    QCOMPARE(rig.list.Count(), messages);
    if (outcome == QLatin1String("waits")) {
        QVERIFY(rig.session.ReplyAwaited());
        QVERIFY(!rig.session.Record().ListComplete);
        QCOMPARE(offered, 0);
        return;
    }
    QCOMPARE(rig.rows(), sequential.rows());
    QVERIFY(rig.session.Record().ListComplete);
    QVERIFY(!rig.session.ReplyAwaited());
    QVERIFY(rig.session.Display().deleteEnabled);
    QVERIFY(offered > 0);
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(connects(), outcome == QLatin1String("again") ? 2 : 1);
    if (outcome == QLatin1String("again")) {
        // The new connection walks one command at a time.
        const QString sent = rig.socket.sentText();
        QVERIFY(
            !sent.mid(sent.lastIndexOf(QStringLiteral("USER "))).contains(QStringLiteral("STAT")));
        QCOMPARE(rig.log.text().count(QStringLiteral("Das Postfach wird neu eingelesen")), 1);
    }
    // Nothing is left on its way: the next command gets its own reply.
    if (messages > 0) {
        rig.session.RequestPreview(QStringLiteral("1"));
        rig.socket.inject(box.reply(QStringLiteral("TOP 1 200")));
        QVERIFY(rig.prompts.shown.isEmpty());
        QVERIFY(!rig.session.ReplyAwaited());
    }
}

void TestSessionPipelined::statRefusedWalksOneAtATime() {
    SessionRig rig;
    FakeMailbox box = logOnAhead(rig, 2, false);
    rig.socket.inject(QStringLiteral("-ERR Unknown command: STAT\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("LIST 1\r\n"));
    rig.socket.inject(box.reply(QStringLiteral("LIST 1")));
    QCOMPARE(rig.lastSent(), QStringLiteral("TOP 1 0\r\n"));
}

// The first replies of the window come, then the server falls silent: the time-out ends the
// session as for any reply.
void TestSessionPipelined::stallMidWindowMeetsTheTimeOut() {
    SessionRig rig;
    FakeMailbox box = logOnAhead(rig, 50);
    rig.socket.inject(box.reply(QStringLiteral("LIST 1")));
    rig.socket.inject(box.reply(QStringLiteral("TOP 1 0")).left(20));
    QVERIFY(rig.session.ReplyAwaited());
    for (int second = 0; second < 2 * 60 + 1 && rig.session.ConnectionOpen(); ++second)
        rig.session.Tick();
    QVERIFY(!rig.session.ConnectionOpen());
    QVERIFY(rig.expectAbortState());
    QCOMPARE(rig.list.Count(), 1);
}

void TestSessionPipelined::dropMidWindowEndsTheSession() {
    SessionRig rig;
    FakeMailbox box = logOnAhead(rig, 50);
    rig.socket.inject(box.reply(QStringLiteral("LIST 1")) + box.reply(QStringLiteral("TOP 1 0")) +
                      box.reply(QStringLiteral("LIST 2")));
    rig.socket.dropConnection();
    QVERIFY(rig.expectAbortState());
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine Antwort "
                            "vollständig war."));
    QCOMPARE(rig.list.Count(), 2);
}

// The server's last replies arrived, then the connection broke before they were reported:
// they are taken first, and their rows stay, with deletion not offered on the broken list.
void TestSessionPipelined::rowsBeforeALossAreKept() {
    SessionRig rig;
    FakeMailbox box = logOnAhead(rig, 50);
    rig.socket.inject(box.reply(QStringLiteral("LIST 1")));
    rig.socket.arriveUnreported(box.reply(QStringLiteral("TOP 1 0")) +
                                box.reply(QStringLiteral("LIST 2")) +
                                box.reply(QStringLiteral("TOP 2 0")));
    rig.socket.dropConnection();
    QVERIFY(rig.expectAbortState());
    QCOMPARE(rig.list.Count(), 2);
    QCOMPARE(rig.list.SubItem(2, 3), QStringLiteral("Nachricht 2"));
    QVERIFY(!rig.session.Display().deleteEnabled);
}

void TestSessionPipelined::overTcpAgainstTheScriptedServer_data() {
    QTest::addColumn<int>("every");     // each reply split every so many bytes (0: whole)
    QTest::addColumn<QString>("fault"); // "", "stall" or "drop" after the reply to TOP 2 0

    QTest::newRow("whole replies") << 0 << QString();
    QTest::newRow("split every byte") << 1 << QString();
    QTest::newRow("split every 5 bytes") << 5 << QString();
    QTest::newRow("stall mid-window") << 3 << QStringLiteral("stall");
    QTest::newRow("drop mid-window") << 3 << QStringLiteral("drop");
}

// Real TCP, a server that splits its replies, stalls or drops in the middle of the window: the
// listing sent ahead ends as the walk one command at a time does.
void TestSessionPipelined::overTcpAgainstTheScriptedServer() {
    QFETCH(int, every);
    QFETCH(QString, fault);

    const QList<Pop3Script::Message> messages = {
        {111, "Subject: eins\r\nFrom: a@x\r\n"},
        {222, "Subject: zwei\r\nFrom: b@x\r\n"},
        {333, "Subject: drei\r\nFrom: c@x\r\n"},
        {444, "Subject: vier\r\nFrom: d@x\r\n"},
    };
    const auto split = [every](const QByteArray& reply) {
        QList<int> at;
        for (int i = every; every > 0 && i < reply.size(); i += every)
            at << i;
        return at;
    };
    const auto walk = [&](bool ahead) {
        Pop3Script script = Pop3Script::greeting();
        script
            .then(ahead ? Pop3Script::capa("+OK\r\nUSER\r\nPIPELINING\r\n.\r\n")
                        : Pop3Script::capa())
            .expect("USER anna\r\n")
            .reply("+OK\r\n")
            .expect("PASS geheim\r\n")
            .reply("+OK Logged in.\r\n");
        if (ahead)
            script.expect("STAT\r\n").reply("+OK 4 1110\r\n");
        int n = 0;
        for (const Pop3Script::Message& message : messages) {
            ++n;
            const QByteArray number = QByteArray::number(n);
            const QByteArray list = Pop3Script::listReply(n, message.size);
            const QByteArray top = Pop3Script::topReply(message.header);
            script.expect("LIST " + number + "\r\n").reply(list, split(list));
            script.expect("TOP " + number + " 0\r\n").reply(top, split(top));
            if (n == 2 && !fault.isEmpty()) {
                // The server takes what is on its way, then falls silent or hangs up: the walk
                // has sent the next LIST, the window everything up to the LIST past the end.
                for (const char* line :
                     {"LIST 3\r\n", "TOP 3 0\r\n", "LIST 4\r\n", "TOP 4 0\r\n", "LIST 5\r\n"}) {
                    script.expect(line);
                    if (!ahead)
                        break;
                }
                return fault == QLatin1String("stall") ? script.stall() : script.drop();
            }
        }
        return script.expect("LIST 5\r\n").reply(Pop3Script::listEndReply(5));
    };

    ScriptedPop3Server sequentialServer;
    sequentialServer.play(walk(false));
    TcpSessionRig sequential(sequentialServer);
    Transcript sequentialLog(sequential.log);
    ScriptedPop3Server aheadServer;
    aheadServer.play(walk(true));
    TcpSessionRig ahead(aheadServer);
    Transcript aheadLog(ahead.log);

    for (TcpSessionRig* rig : {&sequential, &ahead}) {
        rig->session.ConnectSession();
        if (fault.isEmpty()) {
            QVERIFY(WaitUntil([rig] { return rig->session.Record().ListComplete; }));
            continue;
        }
        QVERIFY(WaitUntil(
            [rig] { return rig->list.Count() == 2 && rig->list.SubItem(2, 3) == "zwei"; }));
        if (fault == QLatin1String("stall")) {
            for (int second = 0; second <= 2 * 60 && rig->session.ConnectionOpen(); ++second)
                rig->session.Tick();
        }
        QVERIFY2(WaitUntil([rig] { return !rig->session.ConnectionOpen(); }),
                 qPrintable(rig->log.text().right(400)));
    }
    QCOMPARE(aheadServer.errors(), QStringList());
    QCOMPARE(sequentialServer.errors(), QStringList());
    QCOMPARE(ahead.rows(), sequential.rows());
    QCOMPARE(ahead.prompts.lastText(), sequential.prompts.lastText());
    QCOMPARE(ahead.window.status, sequential.window.status);
    QCOMPARE(aheadLog.walk(true), sequentialLog.walk(true));
    QVERIFY(aheadLog.walk().startsWith(QStringLiteral("--> SEND(1003): LIST 1")));
    QVERIFY(aheadLog.entries.contains(QStringLiteral("--> SEND(1008): STAT\r\n")));
}

QTEST_GUILESS_MAIN(TestSessionPipelined)
#include "tst_sessionpipelined.moc"
