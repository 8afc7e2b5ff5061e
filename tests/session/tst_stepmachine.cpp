/*
 * Tests the step machine, which turns POP3 replies into commands, list rows, log lines and host
 * calls. Two rigs drive it. SessionRig runs a whole session against a FakeMailbox through an
 * injected socket. MachineRig joins a StepMachine to FakeStepHost, which records each host call as
 * a string and models the reply timer with its awaited flag. MachineRig tests set PopSession.Step
 * and awaited by hand before HandleReply, so one step can be judged alone. FakeStepHost calls
 * BeginCommand whenever it sends or awaits a command, so partial replies are dropped at the same
 * point as in a real session.
 */
#include "list/knownmessages.h"
#include "list/messagelist.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/stephost.h"
#include "session/stepmachine.h"
#include "session/steps.h"
#include "support/fakemailbox.h"

#include <QTest>

namespace {

// Line end used to build the expected log text.
const QString CRLF = QStringLiteral("\r\n");

// The session around a step machine, reduced to a record of what the machine asks of it. Like
// the session, it starts the reply timer and a new command for every line it sends.
class FakeStepHost : public StepHost {
public:
    // The recorded command keeps its CR LF. Calling BeginCommand here resets the machine's partial
    // reply, as newCommandForgetsPartialReplies expects.
    void SendCommand(const QString& command) override {
        calls << QStringLiteral("send ") + command;
        awaited = true;
        machine->BeginCommand();
    }
    // Clearing awaited means no reply is pending after an abort.
    void AbortSession(const QString& message) override {
        calls << QStringLiteral("abort ") + message;
        awaited = false;
    }
    void ShowStatus(const QString& text) override { calls << QStringLiteral("status ") + text; }
    void Inform(const QString& text) override { calls << QStringLiteral("inform ") + text; }
    void LogOnAgain() override { calls << QStringLiteral("log on again"); }
    // The delay goes into the record so logOnReportsTheLaterDelay can compare it.
    void LoggedOn(int loginDelay) override {
        calls << QStringLiteral("logged on, delay %1").arg(loginDelay);
    }
    // Timer calls only set awaited and add nothing to calls, so expected call lists never show
    // them.
    void StartReplyTimer() override { awaited = true; }
    void ContinueReplyTimer() override { awaited = true; }
    void StopReplyTimer() override { awaited = false; }
    // The machine reads this flag to tell whether incoming data answers anything;
    // replyJudgedByItsStep shows unawaited data being logged with no other effect.
    bool ReplyAwaited() const override { return awaited; }
    void ListGrew(int count) override { calls << QStringLiteral("list grew to %1").arg(count); }
    void ListEnded() override { calls << QStringLiteral("list ended"); }
    void ShowPreview(const QString& reply, int number) override {
        calls << QStringLiteral("preview %1: ").arg(number) + reply;
    }
    // Always reports success, as though the whole batch was written at once.
    bool WriteAhead(const QString& commands) override {
        calls << QStringLiteral("ahead ") + commands;
        return true;
    }
    // Used after WriteAhead has put the command out. Like SendCommand it marks a reply as awaited
    // and begins a new command.
    void AwaitCommand(const QString& command) override {
        calls << QStringLiteral("await ") + command;
        awaited = true;
        machine->BeginCommand();
    }
    bool ConnectionEncrypted() const override { return encrypted; }
    // Marks a reply as awaited but does not call BeginCommand.
    void StartTls() override {
        calls << QStringLiteral("start tls");
        awaited = true;
    }
    void NoteEncryptionOffered() override { calls << QStringLiteral("encryption offered"); }
    // Records the question before answering, so a test can see that it was asked even when the
    // answer is no.
    bool AllowPlainLogOn() override {
        calls << QStringLiteral("plain log-on?");
        return allowPlain;
    }
    bool AllowListingDespiteExpiry() override {
        calls << QStringLiteral("expiry?");
        return allowExpiry;
    }
    void KeptAlive() override { calls << QStringLiteral("kept alive"); }

    // Set by the MachineRig constructor. SendCommand and AwaitCommand dereference it, so it must
    // be set before the first reply.
    StepMachine* machine = nullptr;
    // Tests set this to model a connection that is already encrypted, where CAPA leads straight to
    // USER.
    bool encrypted = false;
    // The default true lets the log-on go on without encryption unless a test refuses it.
    bool allowPlain = true;
    bool allowExpiry = true;
    // One entry per host call, in call order; tests compare the whole list.
    QStringList calls;
    bool awaited = false;
};

// A step machine without a session, on a record set up as a test needs it.
struct MachineRig {
    // The data arrives while the step awaits its reply.
    void replyInStep(int step, const QString& chunk) {
        // Sets the step and a running timer before the data arrives, as if the step had just sent
        // its command.
        pop.Step = step;
        host.awaited = true;
        machine.HandleReply(chunk);
    }

    // Links host and machine. The mailbox name and password set here are what USER and PASS send
    // in every MachineRig test.
    MachineRig() {
        host.machine = &machine;
        pop.MailboxName = QStringLiteral("anna");
        pop.Password = QStringLiteral("geheim");
    }

    FakeStepHost host;
    PopSession pop;
    MessageList list;
    ProtocolLog log;
    KnownMessages known;
    // Declared last: members are built in declaration order, so everything passed to the machine
    // already exists.
    StepMachine machine{host, pop, list, log, known};
};

// Three messages cover a display name with angle brackets, two recipients, a missing subject, a
// folded subject and an upper-case FROM without an at sign. The sizes are 1234, 70000 and 900.
FakeMailbox sampleMailbox() {
    FakeMailbox box;
    box.messages = {
        {1234,
         QStringLiteral("From: \"Anna A.\" <anna@example.org>\r\nTo: bert@example.org\r\n"
                        "Subject: Hallo\r\nDate: Mon, 7 Dec 2026 10:00:00 +0100\r\n"),
         {}},
        {70000,
         QStringLiteral("From: carl@example.org\r\nTo: a@example.org, b@example.org\r\n"
                        "Date: Tue, 8 Dec 2026 11:00:00 +0100\r\n"),
         {}},
        {900, QStringLiteral("Subject: lang\r\n und gefaltet\r\nFROM: Nur ein Name\r\n"), {}},
    };
    return box;
}

// Every reply of an unsplit conversation, the greeting first.
QStringList replies(FakeMailbox box) {
    // Converse gets its own copy, so box stays as given when each reply is worked out. The
    // greeting comes first, so entry r lines up with Converse's reply index in
    // everyReplySplitAtEveryByte.
    SessionRig rig;
    FakeMailbox copy = box;
    Converse(rig, copy);
    QStringList all{box.greeting};
    for (const QString& command : rig.socket.sent)
        all << box.reply(command);
    return all;
}

} // namespace

class TestStepMachine : public QObject {
    Q_OBJECT

private slots:
    void readsTheWholeMailbox();
    void smallSessionLogLineByLine();
    void everyReplySplitAtEveryByte();
    void headerInThreeChunks();
    void headerFields_data();
    void headerFields();
    void emptyMailbox();
    void listStepTakesOnlyItsAnswer_data();
    void listStepTakesOnlyItsAnswer();
    void strayLineBegunAfterAReply_data();
    void strayLineBegunAfterAReply();
    void newConnectionAfterQuitStartsAfresh();
    void refusedTop();
    void replyJudgedByItsStep_data();
    void replyJudgedByItsStep();
    void newCommandForgetsPartialReplies();
    void stepTable_data();
    void stepTable();
    void capabilities_data();
    void capabilities();
    void logOnByCapabilities_data();
    void logOnByCapabilities();
    void stlsReply_data();
    void stlsReply();
    void refusalQuotesTheServer_data();
    void refusalQuotesTheServer();
    void logOnReportsTheLaterDelay_data();
    void logOnReportsTheLaterDelay();
    void expiryAskedBeforeTheListing();
};

// The mailbox goes out of scope before the checks, so the rows cannot depend on it.
void TestStepMachine::readsTheWholeMailbox() {
    SessionRig rig;
    {
        FakeMailbox box = sampleMailbox();
        Converse(rig, box);
    }

    // With three messages, LIST 4 is refused; that refusal ends the list and no TOP 4 follows.
    QCOMPARE(rig.socket.sent, QStringList({"CAPA\r\n", "USER anna\r\n", "PASS geheim\r\n",
                                           "LIST 1\r\n", "TOP 1 0\r\n", "LIST 2\r\n", "TOP 2 0\r\n",
                                           "LIST 3\r\n", "TOP 3 0\r\n", "LIST 4\r\n"}));
    // The fields are number, from, to, subject, date and size, then an empty field, the index and
    // the size in eight hex digits, and another empty field. For example, 1234 is 000004D2, 70000
    // is 00011170 and 900 is 00000384.
    QCOMPARE(rig.rows(),
             QStringList({"1|anna@example.org|bert@example.org|Hallo|Mon, 7 Dec 2026 10:00:00 "
                          "+0100|1234||00000001|000004D2|",
                          "2|carl@example.org|a@example.org||Tue, 8 Dec 2026 11:00:00 "
                          "+0100|70000||00000002|00011170|",
                          "3|Nur ein Name||lang und gefaltet||900||00000003|00000384|"}));
    // The record rests in the step of the last LIST, whose refusal ended the list.
    QCOMPARE(rig.session.Record().Step, 1003);
    QCOMPARE(rig.session.Record().ListComplete, true);
    QCOMPARE(rig.window.buttonEnabled[1], true);
    QCOMPARE(rig.window.buttonEnabled[0], false); // the connection rests open
    QCOMPARE(rig.window.status, QStringLiteral(" Konto komplett eingelesen"));
    QCOMPARE(rig.window.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    // No reply is awaited once the list is complete.
    QVERIFY(!rig.window.tickRunning);
    QVERIFY(rig.socket.open);
    QVERIFY(rig.prompts.shown.isEmpty());
}

// Each reply arrives alone. A refused CAPA does not stop the log-on: USER follows it.
void TestStepMachine::smallSessionLogLineByLine() {
    SessionRig rig;
    rig.session.ConnectSession();
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    rig.socket.inject(QStringLiteral("-ERR Unknown command.\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    rig.socket.inject(QStringLiteral("+OK Logged in.\r\n"));
    // No count before the first message is known.
    QCOMPARE(rig.window.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    // The frame caption gains a count only once the first listing has arrived.
    rig.socket.inject(QStringLiteral("+OK 1 5\r\n"));
    QCOMPARE(rig.window.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview) (1 Nachrichten)"));
    rig.socket.inject(QStringLiteral("+OK\r\nSubject: x\r\n\r\n.\r\n"));
    // Refusing LIST 2 ends the list, and the log marks it as no error.
    rig.socket.inject(QStringLiteral("-ERR There's no message 2.\r\n"));

    // The log starts with a rule of 90 underscores. Each received reply that moves a step forward
    // is followed by an info line and a blank line, and PASS is logged with its password hidden.
    const QString expected = QString(90, QLatin1Char('_')) + CRLF +
                             "--> Connecting to mailhost, Port 110\r\n\r\n"
                             "<-- RECEIVED: +OK ready\r\n"
                             "     [ Verbindung zum Server steht ]\r\n\r\n"
                             "--> SEND(1005): CAPA\r\n"
                             "<-- RECEIVED: -ERR Unknown command.\r\n"
                             "--> SEND(1001): USER anna\r\n"
                             "<-- RECEIVED: +OK\r\n"
                             "     [ Postfachname akzeptiert ]\r\n\r\n"
                             "--> SEND(1002): PASS <hidden>\r\n"
                             "<-- RECEIVED: +OK Logged in.\r\n"
                             "     [ Passwort akzeptiert ]\r\n\r\n"
                             "--> SEND(1003): LIST 1\r\n"
                             "<-- RECEIVED: +OK 1 5\r\n"
                             "     [ Info über Nachricht 1 eingelesen ]\r\n\r\n"
                             "--> SEND(1004): TOP 1 0\r\n"
                             "<-- RECEIVED: +OK\r\nSubject: x\r\n\r\n.\r\n"
                             "     [ Kopf der Nachricht 1 eingelesen ]\r\n\r\n"
                             "--> SEND(1003): LIST 2\r\n"
                             "<-- RECEIVED: -ERR There's no message 2.\r\n"
                             "     [ Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies "
                             "KEIN Fehler!) ]\r\n\r\n";
    QCOMPARE(rig.log.text(), expected);
    QVERIFY(!rig.log.text().contains(QStringLiteral("geheim")));
}

// Every reply of the conversation is split at every inner position. Starting at 1 keeps both
// pieces non-empty. Every split must give the same commands and rows as the unsplit run.
void TestStepMachine::everyReplySplitAtEveryByte() {
    const FakeMailbox box = sampleMailbox();
    SessionRig whole;
    FakeMailbox wholeBox = box;
    Converse(whole, wholeBox);
    const QStringList all = replies(box);

    for (int r = 0; r < all.size(); ++r) {
        for (int at = 1; at < all[r].size(); ++at) {
            SessionRig rig;
            FakeMailbox copy = box;
            Converse(rig, copy, r, at);
            const QByteArray where = QStringLiteral("reply %1 split at %2").arg(r).arg(at).toUtf8();
            QVERIFY2(rig.prompts.shown.isEmpty(), where.constData());
            QVERIFY2(rig.socket.sent == whole.socket.sent, where.constData());
            QVERIFY2(rig.rows() == whole.rows(), where.constData());
            QVERIFY2(rig.session.Record().ListComplete, where.constData());
        }
    }
}

// The TOP reply comes in three pieces, and the subject is cut in the middle of its value.
void TestStepMachine::headerInThreeChunks() {
    SessionRig rig;
    rig.session.ConnectSession();
    for (const char* reply : {"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 99\r\n"})
        rig.socket.inject(QString::fromLatin1(reply));
    rig.socket.inject(QStringLiteral("+OK\r\nSubject: drei"));
    rig.socket.inject(QStringLiteral(" Teile\r\nFrom: x@y\r\n"));
    const QStringList logOnAndFirst{"CAPA\r\n", "USER anna\r\n", "PASS geheim\r\n", "LIST 1\r\n",
                                    "TOP 1 0\r\n"};
    // After two pieces the header is not yet whole, so LIST 2 has not gone out.
    QCOMPARE(rig.socket.sent, logOnAndFirst);
    QVERIFY(rig.window.tickRunning); // the rest of the reply is awaited
    rig.socket.inject(QStringLiteral("\r\n.\r\n"));

    // Each piece gets its own RECEIVED line and its own header info line: five one-line replies
    // plus three pieces make eight RECEIVED lines.
    QCOMPARE(rig.log.text().count(QStringLiteral("[ Kopf der Nachricht 1 eingelesen ]")), 3);
    QCOMPARE(rig.log.text().count(QStringLiteral("<-- RECEIVED: ")), 8);
    // The subject is joined across the boundary between pieces.
    QCOMPARE(rig.list.SubItem(1, 3), QStringLiteral("drei Teile"));
    QCOMPARE(rig.list.SubItem(1, 1), QStringLiteral("x@y"));
    QCOMPARE(rig.socket.sent, logOnAndFirst + QStringList{"LIST 2\r\n"});
}

void TestStepMachine::headerFields_data() {
    QTest::addColumn<QString>("header");
    // The expected sub-items are sender, recipient, subject and date, in that order.
    QTest::addColumn<QStringList>("expected"); // sub-items 1 to 4

    QTest::newRow("display name and brackets") << "From: \"Muster, Max\" <max@example.org>\r\n"
                                               << QStringList{"max@example.org", "", "", ""};
    QTest::newRow("two recipients: the first without its comma")
        << "To: a@example.org, b@example.org\r\n"
        << QStringList{"", "a@example.org", "", ""};
    QTest::newRow("no at sign shows the whole value") << "From: Nur Name\r\n"
                                                      << QStringList{"Nur Name", "", "", ""};
    QTest::newRow("missing subject") << "From: a@b\r\n" << QStringList{"a@b", "", "", ""};
    // A field name must be followed by a colon and a blank, so neither field is read.
    QTest::newRow("colon without blank") << "Subject:eng\r\nDate:heute\r\n"
                                         << QStringList{"", "", "", ""};
    // Unfolding removes the CR LF and keeps the blanks of the continuation line, which gives two
    // blanks here.
    QTest::newRow("folded subject is unfolded") << "Subject: erste\r\n  zweite\r\n"
                                                << QStringList{"", "", "erste  zweite", ""};
    QTest::newRow("last of two lines wins") << "From: a@one\r\nFrom: b@two\r\n"
                                            << QStringList{"b@two", "", "", ""};
    QTest::newRow("field names in any case") << "sUbJeCt: Gross\r\nDATE: Fri, 1 Jan 2027\r\n"
                                             << QStringList{"", "", "Gross", "Fri, 1 Jan 2027"};
    QTest::newRow("blanks trimmed, encoded words kept")
        << "Subject:   =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=   \r\n"
        << QStringList{"", "", "=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", ""};
    QTest::newRow("similar field names do not match")
        << "Reply-To: r@x\r\nX-From: q@x\r\nDelivered-To: d@x\r\n"
        << QStringList{"", "", "", ""};
    QTest::newRow("markup stays text") << "Subject: <b>fett</b>\r\n"
                                       << QStringList{"", "", "<b>fett</b>", ""};
    // Each Latin-1 byte becomes the character with the same code; nothing is decoded.
    QTest::newRow("Latin-1 bytes one to one") << QString::fromLatin1("Subject: Gr\xfc\xdf"
                                                                     "e\r\n")
                                              << QStringList{"", "",
                                                             QString::fromLatin1("Gr\xfc\xdf"
                                                                                 "e"),
                                                             ""};
    // Only CR LF ends a line, so the CR stays inside the subject.
    QTest::newRow("a lone CR stays inside its line") << "Subject: eins\rzwei\r\nTo: t@x\r\n"
                                                     << QStringList{"", "t@x", "eins\rzwei", ""};
    QTest::newRow("only blanks are trimmed, tabs stay") << "Subject: \tText\t \r\nFrom:    \r\n"
                                                        << QStringList{"", "", "\tText\t", ""};
    // U+017F, the long s, case-folds to s, so it matches "Subject".
    QTest::newRow("a field name matches as its case folding does")
        << QString::fromUtf8("\u017Fubject: lang-s\r\nFROM: f@x\r\n")
        << QStringList{"f@x", "", "lang-s", ""};
    // The last line is read even without a line end.
    QTest::newRow("last line without CR LF") << "Date: heute" << QStringList{"", "", "", "heute"};
}

// One message of size 10 carrying only the header under test.
void TestStepMachine::headerFields() {
    QFETCH(QString, header);
    QFETCH(QStringList, expected);

    SessionRig rig;
    FakeMailbox box;
    box.messages = {{10, header, {}}};
    Converse(rig, box);
    QCOMPARE(rig.list.Count(), 1);
    for (int k = 1; k <= 4; ++k)
        QCOMPARE(rig.list.SubItem(1, k), expected[k - 1]);
}

// LIST 1 is refused at once, which gives a complete, empty list with no TOP sent.
void TestStepMachine::emptyMailbox() {
    SessionRig rig;
    FakeMailbox box;
    Converse(rig, box);
    QCOMPARE(rig.list.Count(), 0);
    QCOMPARE(rig.socket.sent,
             QStringList({"CAPA\r\n", "USER anna\r\n", "PASS geheim\r\n", "LIST 1\r\n"}));
    QCOMPARE(rig.session.Record().ListComplete, true);
    QCOMPARE(rig.window.buttonEnabled[1], true);
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestStepMachine::listStepTakesOnlyItsAnswer_data() {
    // The step is LIST, asking for message 1.
    QTest::addColumn<QString>("chunk"); // while LIST 1 is answered
    QTest::addColumn<QStringList>("calls");

    // row is the outcome when message 1 is listed: TOP follows and the list grows. end is the
    // outcome when it is refused: the list is complete.
    const QStringList row{"send TOP 1 0\r\n", "list grew to 1"};
    const QStringList end{"status Konto komplett eingelesen", "list ended"};
    QTest::newRow("scan listing") << "+OK 1 100\r\n" << row;
    // Blanks around the line are ignored.
    QTest::newRow("scan listing with blanks around") << " +OK 1 100 \r\n" << row;
    QTest::newRow("refusal") << "-ERR There's no message 1.\r\n" << end;
    QTest::newRow("refusal without text") << "-ERR\r\n" << end;
    // Positive lines that list no message 1 are no refusal: the listing is still awaited.
    QTest::newRow("bare +OK") << "+OK\r\n" << QStringList();
    QTest::newRow("status text") << "+OK Logged in.\r\n" << QStringList();
    QTest::newRow("another message's listing") << "+OK 2 100\r\n" << QStringList();
    // The message number must be plain digits, with no sign and no letters after it.
    QTest::newRow("number with a sign") << "+OK +1 100\r\n" << QStringList();
    QTest::newRow("number and letters") << "+OK 1x 100\r\n" << QStringList();
    // Lines in one piece are taken one by one until the step has its answer.
    QTest::newRow("stray line, then the listing") << "+OK\r\n+OK 1 100\r\n" << row;
    // The refusal is the first line that answers, so the two lines before it are skipped.
    QTest::newRow("stray lines, then the refusal") << "+OK\r\n+OK 7 7\r\n-ERR no\r\n" << end;
    // What follows the answer in the same data was sent before the TOP: it answers nothing.
    QTest::newRow("listing, then a refusal") << "+OK 1 100\r\n-ERR no\r\n" << row;
}

// A LIST is answered by the listing of the message asked for or by a refusal; other lines
// neither add a row nor end the list.
void TestStepMachine::listStepTakesOnlyItsAnswer() {
    QFETCH(QString, chunk);
    QFETCH(QStringList, calls);

    MachineRig rig;
    rig.pop.Step = 1003;
    rig.pop.MessageIndex = 1;
    rig.host.awaited = true;
    rig.machine.HandleReply(chunk);

    QCOMPARE(rig.host.calls, calls);
    const bool rowAdded = calls.contains(QStringLiteral("list grew to 1"));
    // A row is added only when the listing was taken. Its size, sub-item 5, comes from the
    // listing.
    QCOMPARE(rig.list.Count(), rowAdded ? 1 : 0);
    if (rowAdded)
        QCOMPARE(rig.list.SubItem(1, 5), QStringLiteral("100"));
    // Still waiting, or waiting for the header, unless the list has ended.
    QCOMPARE(rig.host.awaited, !calls.contains(QStringLiteral("list ended")));
    // A chunk is logged once, however many lines it holds.
    QCOMPARE(rig.log.text().count(QStringLiteral("<-- RECEIVED: ")), 1);
}

void TestStepMachine::strayLineBegunAfterAReply_data() {
    // The first piece always holds the whole listing plus the start of a stray line. The TOP reply
    // then follows in some later piece.
    QTest::addColumn<QStringList>("pieces"); // after LIST 1 was sent

    const QString top = QStringLiteral("+OK\r\nSubject: echt\r\n\r\n.\r\n");
    QTest::newRow("rest of the line alone") << QStringList{"+OK 1 100\r\n+O", "K\r\n", top};
    QTest::newRow("rest of the line before the reply")
        << QStringList{"+OK 1 100\r\n-E", "RR x\r\n" + top};
    QTest::newRow("line break split") << QStringList{"+OK 1 100\r\n-ERR\r", "\n", top};
    QTest::newRow("line break split, reply follows")
        << QStringList{"+OK 1 100\r\n-ERR\r", "\n" + top};
    QTest::newRow("rest in three pieces")
        << QStringList{"+OK 1 100\r\n-", "ERR", " x\r", "\n" + top};
    QTest::newRow("a lone CR inside the stray line")
        << QStringList{"+OK 1 100\r\n-ERR\r", "x\r\n", top};
}

// A line begun in the same data as a whole reply was sent before the next command; the rest
// of it, however it arrives, is no part of the next reply.
void TestStepMachine::strayLineBegunAfterAReply() {
    QFETCH(QStringList, pieces);

    MachineRig rig;
    rig.pop.Step = 1003;
    rig.pop.MessageIndex = 1;
    rig.host.awaited = true;
    for (const QString& piece : pieces)
        rig.machine.HandleReply(piece);

    // The rest of the stray line is dropped, so the TOP reply alone makes the header and LIST 2
    // follows.
    QCOMPARE(rig.host.calls,
             QStringList({"send TOP 1 0\r\n", "list grew to 1", "send LIST 2\r\n"}));
    QCOMPARE(rig.list.SubItem(1, 3), QStringLiteral("echt"));
    QVERIFY(rig.host.awaited);
}

// Log-on and LIST 1 are answered, then the TOP reply is a refusal split inside its status word.
void TestStepMachine::refusedTop() {
    SessionRig rig;
    rig.session.ConnectSession();
    for (const char* reply : {"+OK\r\n", "-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 5\r\n"})
        rig.socket.inject(QString::fromLatin1(reply));
    rig.socket.inject(QStringLiteral("-ER"));
    QVERIFY(rig.prompts.shown.isEmpty()); // the status line is not complete yet
    rig.socket.inject(QStringLiteral("R gone\r\n"));
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("TOP nicht OK"));
    // The refusal prompts the user but keeps the row already read.
    QCOMPARE(rig.list.Count(), 1); // rows already read stay
}

// A line begun after the reply to QUIT belongs to the old connection: the greeting of the new
// one is taken whole.
void TestStepMachine::newConnectionAfterQuitStartsAfresh() {
    SessionRig rig;
    {
        FakeMailbox box = sampleMailbox();
        Converse(rig, box);
    }
    rig.list.SetChecked(2, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    rig.socket.inject(QStringLiteral("+OK Marked to be deleted.\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("QUIT\r\n"));
    // The QUIT reply is followed by the start of a stray line.
    rig.socket.inject(QStringLiteral("+OK Logging out.\r\n+O"));
    // Step 1000 is the greeting step, so the machine waits for the new connection's greeting.
    QCOMPARE(rig.session.Record().Step, 1000);

    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    // The leftover fragment was dropped, so the greeting is taken whole and CAPA follows.
    QCOMPARE(rig.lastSent(), QStringLiteral("CAPA\r\n"));
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestStepMachine::replyJudgedByItsStep_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("awaited"); // the reply timer runs when the data arrives
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("info"); // the info line logged after the data, if any

    // A refusal that, when taken as an answer, aborts the preview.
    const QString inactivity = QStringLiteral("-ERR Disconnected for inactivity.\r\n");
    const QString preview = QStringLiteral("+OK\r\nSubject: x\r\n\r\nText\r\n.\r\n");
    // Any number with no entry in the step table aborts, even when no reply is awaited.
    QTest::newRow("unknown step") << 4711 << true << QStringLiteral("+OK\r\n")
                                  << QStringList{"abort Unbekannter Step: 4711"} << QString();
    QTest::newRow("unknown step, nothing awaited")
        << 4711 << false << QStringLiteral("+OK\r\n") << QStringList{"abort Unbekannter Step: 4711"}
        << QString();
    // Step 0 with no timer running: the data is logged and nothing else happens.
    QTest::newRow("before any log-on")
        << 0 << false << QStringLiteral("+OK surprise\r\n") << QStringList() << QString();
    QTest::newRow("greeting") << 1000 << true << QStringLiteral("+OK hi\r\n")
                              << QStringList{"send CAPA\r\n"}
                              << QStringLiteral("Verbindung zum Server steht");
    // The preview step with MessageIndex 5, which the test sets; the whole reply is passed on.
    QTest::newRow("preview") << 3000 << true << preview
                             << QStringList{QStringLiteral("preview 5: ") + preview}
                             << QStringLiteral("Kopf und etwas Text der Nachricht 5 eingelesen");
    QTest::newRow("preview refused")
        << 3000 << true << inactivity << QStringList{"abort TOP nicht OK"} << QString();
    // After a preview has ended, a line from the server answers no request.
    QTest::newRow("after a preview") << 3000 << false << inactivity << QStringList() << QString();
    // Step 1004 is the TOP step, but with no reply awaited the header answers nothing.
    QTest::newRow("header nobody asked for")
        << 1004 << false << preview << QStringList() << QString();
    // The list rests in the step of its last LIST, which has been answered.
    QTest::newRow("resting after the list")
        << 1003 << false << inactivity << QStringList() << QString();
    QTest::newRow("a listing while resting")
        << 1003 << false << QStringLiteral("+OK 5 100\r\n") << QStringList() << QString();
}

// The log must hold exactly the RECEIVED line, plus the info line when a row gives one.
void TestStepMachine::replyJudgedByItsStep() {
    QFETCH(int, step);
    QFETCH(bool, awaited);
    QFETCH(QString, chunk);
    QFETCH(QStringList, calls);
    QFETCH(QString, info);

    MachineRig rig;
    rig.pop.Step = step;
    rig.pop.MessageIndex = 5;
    rig.host.awaited = awaited;
    rig.machine.HandleReply(chunk);

    QCOMPARE(rig.host.calls, calls);
    QString log = QStringLiteral("<-- RECEIVED: ") + chunk;
    if (!info.isEmpty())
        log += QStringLiteral("     [ ") + info + QStringLiteral(" ]\r\n\r\n");
    QCOMPARE(rig.log.text(), log);
    QCOMPARE(rig.list.Count(), 0);
}

// Whatever arrived of an earlier reply is forgotten when a new command starts: joined to the
// next reply it would change its verdict.
void TestStepMachine::newCommandForgetsPartialReplies() {
    MachineRig single;
    // Step 1001 is USER; "-ER" is held back as an incomplete line.
    single.replyInStep(1001, QStringLiteral("-ER"));
    // BeginCommand drops the held-back "-ER". The following "+OK" is then judged alone and
    // accepted, and PASS is sent.
    single.machine.BeginCommand();
    single.machine.HandleReply(QStringLiteral("+OK\r\n"));
    QCOMPARE(single.host.calls, QStringList{"send PASS geheim\r\n"});

    MachineRig multi;
    multi.pop.Step = 3000;
    multi.pop.MessageIndex = 2;
    multi.host.awaited = true;
    // An unfinished preview header: nothing is passed on and the rest is still awaited.
    multi.machine.HandleReply(QStringLiteral("+OK\r\nSubject: alt\r\n"));
    QVERIFY(multi.host.calls.isEmpty());
    QVERIFY(multi.host.awaited); // the rest is awaited
    multi.machine.BeginCommand();
    const QString reply = QStringLiteral("+OK\r\nSubject: neu\r\n\r\n.\r\n");
    multi.machine.HandleReply(reply);
    // Only the new reply reaches the preview; the old subject is gone.
    QCOMPARE(multi.host.calls, QStringList{QStringLiteral("preview 2: ") + reply});
    // A reply that has ended leaves nothing behind for the next data.
    QVERIFY(multi.pop.ReplyBuffer.isEmpty());
}

// Every step of the protocol, with the kind of reply that makes its answer whole. A number that
// is no step ends the session at the first data, wherever it falls between the steps.
void TestStepMachine::stepTable_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("kind"); // a StepMachine::ReplyKind, or -1 for no step

    using Kind = StepMachine::ReplyKind;
    // Kinds are stored as int, so -1 can mark a number with no step.
    const int single = int(Kind::SingleLine);
    const int multi = int(Kind::MultiLine);
    const struct {
        int step;
        int kind;
    } rows[] = {
        {0, int(Kind::None)}, {1000, single}, {1001, single}, {1002, single}, {1003, single},
        {1004, multi},        {2001, single}, {2002, single}, {2003, single}, {3000, multi},
        {1005, multi},        {1006, single}, {1007, single}, {1008, single}, {1009, single},
        {1010, multi},        {1011, multi},  {2004, multi},  {-1, -1},       {999, -1},
        {1012, -1},           {2000, -1},     {2005, -1},     {2999, -1},     {3001, -1}};
    for (const auto& row : rows)
        QTest::addRow("%d", row.step) << row.step << row.kind;
}

// ReplyKindOf must agree with the table, and HandleReply must abort exactly for the numbers with
// no kind.
void TestStepMachine::stepTable() {
    QFETCH(int, step);
    QFETCH(int, kind);

    const std::optional<StepMachine::ReplyKind> found = StepMachine::ReplyKindOf(step);
    QCOMPARE(found.has_value(), kind >= 0);
    if (found)
        QCOMPARE(int(*found), kind);

    MachineRig rig;
    rig.pop.Step = step;
    // Step 0 has a kind (None) and is left unawaited; every other number gets a running timer.
    rig.host.awaited = step != 0;
    rig.machine.HandleReply(QStringLiteral("+OK\r\n"));
    const QString unknown = QStringLiteral("abort Unbekannter Step: ") + QString::number(step);
    QCOMPARE(rig.host.calls.contains(unknown), !found);
}

void TestStepMachine::capabilities_data() {
    QTest::addColumn<QString>("reply");
    // answered is false only for a refused CAPA. The remaining columns are the flags and the delay
    // read from the list.
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("stls");
    QTest::addColumn<bool>("pipelining");
    QTest::addColumn<bool>("expireAtOnce");
    QTest::addColumn<int>("loginDelay");

    QTest::newRow("refused") << "-ERR Unknown command.\r\n"
                             << false << false << false << false << false << 0;
    // A list with TLS offered before log-on: STLS, USER and PIPELINING are all present.
    QTest::newRow("Dovecot with TLS")
        << "+OK\r\nCAPA\r\nTOP\r\nUIDL\r\nRESP-CODES\r\nPIPELINING\r\nAUTH-RESP-CODE\r\n"
           "STLS\r\nUSER\r\nSASL PLAIN\r\n.\r\n"
        << true << true << true << true << false << 0;
    // Before STLS, a server that takes no clear-text password lists SASL but not USER.
    QTest::newRow("SASL without USER before STLS")
        << "+OK Capability list follows\r\nTOP\r\nUIDL\r\nSASL PLAIN LOGIN\r\nSTLS\r\n"
           "RESP-CODES\r\nAUTH-RESP-CODE\r\nLOGIN-DELAY 60\r\nEXPIRE NEVER\r\n.\r\n"
        << true << false << true << false << false << 60;
    // Capability names match in any case, and a tab separates them from their arguments.
    QTest::newRow("any case, tabs") << "+OK Capability list follows\r\nstls\r\npipelining\r\n"
                                       "expire\t0\r\nLOGIN-DELAY 900\r\nuser\r\n.\r\n"
                                    << true << true << true << true << true << 900;
    // Only an EXPIRE of zero counts as expiring at once. A LOGIN-DELAY that is not a number gives
    // 0.
    QTest::newRow("expire not at once")
        << "+OK\r\nEXPIRE 30\r\nEXPIRE NEVER\r\nLOGIN-DELAY x\r\n.\r\n"
        << true << false << false << false << false << 0;
    // A trailing USER word still lets both values be read.
    QTest::newRow("expire 0 per user, delay per user")
        << "+OK\r\nEXPIRE 0 USER\r\nLOGIN-DELAY 300 USER\r\n.\r\n"
        << true << false << false << false << true << 300;
    // Ten digits are too long to be read, so the delay stays 0.
    QTest::newRow("delay beyond nine digits is not read")
        << "+OK\r\nLOGIN-DELAY 9999999999\r\n.\r\n"
        << true << false << false << false << false << 0;
    // Leading zeros still make zero.
    QTest::newRow("expire 0 in leading zeros") << "+OK\r\nEXPIRE 0000000000\r\n.\r\n"
                                               << true << false << false << false << true << 0;
    // Only whole lines whose first word is the name count; names inside other words or later on a
    // line do not.
    QTest::newRow("names inside other words do not count")
        << "+OK\r\nX-STLS\r\nSASL STLS PIPELINING USER\r\nUSERS\r\n.\r\n"
        << true << false << false << false << false << 0;
    // The status line is never read as a capability.
    QTest::newRow("the status line names nothing") << "+OK STLS PIPELINING USER\r\n.\r\n"
                                                   << true << false << false << false << false << 0;
    // Reading stops at the dot line.
    QTest::newRow("nothing after the dot line") << "+OK\r\n.\r\nUSER\r\nSTLS\r\n"
                                                << true << false << false << false << false << 0;
}

// QTEST compares each field with the column of the same name in the current row.
void TestStepMachine::capabilities() {
    QFETCH(QString, reply);
    const Capabilities found = Capabilities::FromReply(reply);
    QTEST(found.answered, "answered");
    QTEST(found.user, "user");
    QTEST(found.stls, "stls");
    QTEST(found.pipelining, "pipelining");
    QTEST(found.expireAtOnce, "expireAtOnce");
    QTEST(found.loginDelay, "loginDelay");
}

// After CAPA: STLS on a plain connection when offered; otherwise the log-on goes in clear text
// only when the session allows it. Nothing but CAPA and STLS precedes the handshake.
void TestStepMachine::logOnByCapabilities_data() {
    QTest::addColumn<QString>("capa");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("allowPlain");
    QTest::addColumn<QStringList>("calls");

    const QString withStls = QStringLiteral("+OK\r\nSTLS\r\nUSER\r\n.\r\n");
    const QString without = QStringLiteral("+OK\r\nUSER\r\n.\r\n");
    QTest::newRow("STLS offered") << withStls << false << false
                                  << QStringList{"encryption offered", "send STLS\r\n"};
    QTest::newRow("already encrypted")
        << withStls << true << false << QStringList{"send USER anna\r\n"};
    QTest::newRow("no STLS, clear text allowed")
        << without << false << true << QStringList{"plain log-on?", "send USER anna\r\n"};
    // When the user refuses, nothing is sent and no abort is recorded.
    QTest::newRow("no STLS, clear text refused")
        << without << false << false << QStringList{"plain log-on?"};
    // A refused CAPA counts as no STLS, so the user is asked.
    QTest::newRow("CAPA refused") << QStringLiteral("-ERR\r\n") << false << false
                                  << QStringList{"plain log-on?"};
    QTest::newRow("CAPA refused, encrypted")
        << QStringLiteral("-ERR\r\n") << true << false << QStringList{"send USER anna\r\n"};
    // A server that lists neither USER nor STLS gets no name at all: nothing is asked or sent.
    const QString encryptedOnly =
        QStringLiteral("abort Der Server bietet ohne Verschlüsselung keine Anmeldung mit "
                       "Postfachname und Passwort an. Postfachname und Passwort wurden nicht "
                       "gesendet.\r\rDer Server nimmt Postfachname und Passwort nur über eine "
                       "verschlüsselte Verbindung an. Geben Sie als Server „mailhost:995“ ein, um "
                       "sich verschlüsselt (TLS) anzumelden.");
    const QString sasl = QStringLiteral("+OK\r\nTOP\r\nSASL PLAIN LOGIN\r\nRESP-CODES\r\n.\r\n");
    // No question is asked; the session is aborted with a hint to use port 995.
    QTest::newRow("neither USER nor STLS") << sasl << false << true << QStringList{encryptedOnly};
    QTest::newRow("empty list") << QStringLiteral("+OK\r\n.\r\n") << false << true
                                << QStringList{encryptedOnly};
    // On an encrypted connection USER is sent even though the server does not list it.
    QTest::newRow("neither USER nor STLS, encrypted")
        << sasl << true << false << QStringList{"send USER anna\r\n"};
    QTest::newRow("STLS and SASL without USER")
        << QStringLiteral("+OK\r\nSASL PLAIN\r\nSTLS\r\n.\r\n") << false << false
        << QStringList{"encryption offered", "send STLS\r\n"};
}

// The server name "mailhost" is what the hint quotes with port 995.
void TestStepMachine::logOnByCapabilities() {
    QFETCH(QString, capa);
    QFETCH(bool, encrypted);
    QFETCH(bool, allowPlain);
    QFETCH(QStringList, calls);

    MachineRig rig;
    rig.pop.ServerName = QStringLiteral("mailhost");
    rig.host.encrypted = encrypted;
    rig.host.allowPlain = allowPlain;
    rig.replyInStep(StepGreeting, QStringLiteral("+OK ready\r\n"));
    QCOMPARE(rig.host.calls, QStringList{"send CAPA\r\n"});
    rig.host.calls.clear();
    // The capability list in two pieces.
    rig.machine.HandleReply(capa.left(3));
    rig.machine.HandleReply(capa.mid(3));
    QCOMPARE(rig.host.calls, calls);
}

// Only "+OK" with nothing after it starts the handshake; after it, CAPA is asked anew.
void TestStepMachine::stlsReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("call");

    // Text after "+OK" on the same line is allowed.
    QTest::newRow("agreed") << "+OK Begin TLS negotiation now.\r\n"
                            << "start tls";
    // Any data after the agreeing line aborts the session before the handshake.
    QTest::newRow("plain text slipped in after it")
        << "+OK Begin TLS\r\n+OK injected\r\n"
        << "abort Der Server hat nach seiner Zusage zur Verschlüsselung (STLS) weiteren "
           "unverschlüsselten Text gesendet. Die Verbindung wird daher abgebrochen; "
           "Postfachname und Passwort wurden nicht gesendet.";
    QTest::newRow("refused") << "-ERR TLS not available\r\n"
                             << "abort Der Server bietet eine verschlüsselte Verbindung (STLS) "
                                "an, hat sie aber abgelehnt. Postfachname und Passwort wurden "
                                "nicht gesendet.\r\rDer Server meldet: -ERR TLS not available";
}

// Only the agreed reply goes on to check the handshake and CAPA.
void TestStepMachine::stlsReply() {
    QFETCH(QString, reply);
    QFETCH(QString, call);

    MachineRig rig;
    rig.replyInStep(StepStls, reply);
    QCOMPARE(rig.host.calls, QStringList{call});
    if (call != QLatin1String("start tls"))
        return;
    QVERIFY(rig.machine.InHandshake());
    // Plain text during the handshake ends the session.
    MachineRig during;
    // A separate rig: any plain data in the handshake step aborts.
    during.replyInStep(StepHandshake, QStringLiteral("+OK\r\n"));
    QVERIFY(during.host.calls.value(0).startsWith(QStringLiteral("abort ")));

    rig.host.calls.clear();
    // Once TLS is up, CAPA is asked again and the step returns to CAPA.
    rig.machine.TlsEstablished();
    QCOMPARE(rig.host.calls, QStringList{"send CAPA\r\n"});
    QCOMPARE(rig.pop.Step, StepCapa);
}

// A refused USER or PASS: the headline follows the response code where the server gives one,
// and the step's own text where not; the server's reason follows it. One that says it takes no
// clear-text log-on points to the encrypted port, unless the connection is encrypted already.
void TestStepMachine::refusalQuotesTheServer_data() {
    // An empty capa column means CAPA is never answered, so no capabilities are known.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("capa");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("delayInfo");

    const QString user = QStringLiteral("Postfach nicht bekannt.");
    const QString pass = QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox "
                                        "wird gerade von einem anderen Client benutzt.");
    const QString credentials =
        QStringLiteral("Der Server hat Postfachname und Passwort nicht angenommen.");
    const QString inUse = QStringLiteral("Das Postfach wird gerade von einem anderen Client "
                                         "benutzt, etwa von einem anderen E-Mail-Programm. Bitte "
                                         "melden Sie sich erneut an, sobald er fertig ist.");
    const QString temporary =
        QStringLiteral("Der Server hat die Anmeldung wegen einer vorübergehenden Störung auf "
                       "seiner Seite abgelehnt, nicht wegen Postfachname oder Passwort. Bitte "
                       "melden Sie sich später erneut an.");
    const QString permanent =
        QStringLiteral("Der Server hat die Anmeldung wegen einer dauerhaften Störung auf seiner "
                       "Seite abgelehnt, nicht wegen Postfachname oder Passwort. Bitte wenden Sie "
                       "sich an den Anbieter Ihres Postfachs.");
    const QString tooSoon = QStringLiteral("Der Server lässt so kurz nach der letzten Anmeldung "
                                           "noch keine neue zu");
    const QString later = QStringLiteral(". Bitte melden Sie sich etwas später erneut an.");
    const QString hint = QStringLiteral("\r\rDer Server nimmt Postfachname und Passwort nur "
                                        "über eine verschlüsselte Verbindung an. Geben Sie als "
                                        "Server „mailhost:995“ ein, um sich verschlüsselt (TLS) "
                                        "anzumelden.");
    const QString says = QStringLiteral("\r\rDer Server meldet: ");
    const QString dovecot = QStringLiteral("-ERR [AUTH] Plaintext authentication disallowed on "
                                           "non-secure (SSL/TLS) connections.");
    const QString withUser = QStringLiteral("+OK\r\nUSER\r\n.\r\n");
    const QString delay = QStringLiteral("+OK\r\nUSER\r\nLOGIN-DELAY 900\r\n.\r\n");
    const QString noUser = QStringLiteral("+OK\r\nSASL PLAIN\r\nRESP-CODES\r\n.\r\n");

    // An [AUTH] code on a plain connection adds the hint to use port 995.
    QTest::newRow("USER, plain text refused") << int(StepUser) << "" << false << dovecot + "\r\n"
                                              << credentials + says + dovecot + hint << false;
    QTest::newRow("PASS, plain text refused, encrypted")
        << int(StepPass) << "" << true << dovecot + "\r\n"
        << credentials + says + dovecot << false;
    QTest::newRow("PASS, cleartext wording")
        << int(StepPass) << "" << false << "-ERR Cleartext logins not permitted\r\n"
        << pass + says + "-ERR Cleartext logins not permitted" + hint << false;
    // "[AUTH]" alone marks refused credentials, a wrong password as much as clear text ...
    QTest::newRow("PASS, wrong password")
        << int(StepPass) << withUser << false << "-ERR [AUTH] Authentication failed.\r\n"
        << credentials + says + "-ERR [AUTH] Authentication failed." << false;
    // ... unless the server did not list USER among its capabilities.
    QTest::newRow("USER, [AUTH] from a server without USER")
        << int(StepUser) << noUser << false << "-ERR [AUTH] Invalid login.\r\n"
        << credentials + says + "-ERR [AUTH] Invalid login." + hint << false;
    QTest::newRow("PASS, [AUTH] from a server without USER, encrypted")
        << int(StepPass) << noUser << true << "-ERR [AUTH] Invalid login.\r\n"
        << credentials + says + "-ERR [AUTH] Invalid login." << false;
    // The delay announced in CAPA, 900, is named in the message.
    QTest::newRow("PASS, [LOGIN-DELAY] with the delay announced")
        << int(StepPass) << delay << false << "-ERR [LOGIN-DELAY] Wait a while.\r\n"
        << tooSoon + " (er verlangt 900 Sekunden zwischen zwei Anmeldungen)" + later + says +
               "-ERR [LOGIN-DELAY] Wait a while."
        << false;
    QTest::newRow("USER, [LOGIN-DELAY] without a delay announced")
        << int(StepUser) << withUser << false << "-ERR [LOGIN-DELAY]\r\n"
        << tooSoon + later + says + "-ERR [LOGIN-DELAY]" << false;
    // Without a code, the step's text stands, and the log names the announced delay.
    QTest::newRow("PASS, no code, delay announced")
        << int(StepPass) << delay << false << "-ERR Try again later.\r\n"
        << pass + says + "-ERR Try again later." << true;
    QTest::newRow("PASS, [IN-USE]")
        << int(StepPass) << withUser << false << "-ERR [IN-USE] Mailbox is locked.\r\n"
        << inUse + says + "-ERR [IN-USE] Mailbox is locked." << false;
    QTest::newRow("PASS, code in lower case")
        << int(StepPass) << withUser << false << "-ERR [in-use] locked\r\n"
        << inUse + says + "-ERR [in-use] locked" << false;
    QTest::newRow("USER, [SYS/TEMP]")
        << int(StepUser) << withUser << false << "-ERR [SYS/TEMP] Database down.\r\n"
        << temporary + says + "-ERR [SYS/TEMP] Database down." << false;
    QTest::newRow("PASS, [SYS/PERM]")
        << int(StepPass) << withUser << true << "-ERR [SYS/PERM] Account disabled.\r\n"
        << permanent + says + "-ERR [SYS/PERM] Account disabled." << false;
    // A code with more parts is judged by its leading parts.
    QTest::newRow("PASS, a narrower code under SYS/TEMP")
        << int(StepPass) << withUser << false << "-ERR [SYS/TEMP/QUOTA] busy\r\n"
        << temporary + says + "-ERR [SYS/TEMP/QUOTA] busy" << false;
    // Codes that say nothing the program knows, and refusals in words only.
    QTest::newRow("PASS, [SYS] alone")
        << int(StepPass) << withUser << false << "-ERR [SYS] error\r\n"
        << pass + says + "-ERR [SYS] error" << false;
    QTest::newRow("PASS, unknown code")
        << int(StepPass) << withUser << false << "-ERR [X-LOCKED] no\r\n"
        << pass + says + "-ERR [X-LOCKED] no" << false;
    QTest::newRow("PASS, a code not right after -ERR")
        << int(StepPass) << withUser << false << "-ERR denied [AUTH]\r\n"
        << pass + says + "-ERR denied [AUTH]" << false;
    QTest::newRow("USER, words the program does not know")
        << int(StepUser) << withUser << false << "-ERR Zugang verweigert\r\n"
        << user + says + "-ERR Zugang verweigert" << false;
    // ESC and tab become "?". The quote is cut to 300 characters and ends with "...": 13
    // characters plus 287 x make 300.
    QTest::newRow("control characters and length bounded")
        << int(StepUser) << "" << true << "-ERR a\x1b[31mb\t" + QString(500, 'x') + "\r\n"
        << user + says + "-ERR a?[31mb?" + QString(287, 'x') + "..." << false;
    // Likewise "-ERR [" is 6 characters, plus 294 A make 300.
    QTest::newRow("an unclosed bracket that never ends")
        << int(StepUser) << "" << true << "-ERR [" + QString(500, 'A') + "\r\n"
        << user + says + "-ERR [" + QString(294, 'A') + "..." << false;
    QTest::newRow("bare refusal") << int(StepUser) << "" << false << "-ERR\r\n"
                                  << user + says + "-ERR" << false;
}

// Capabilities are fed first when given, then the refusal in the step under test.
void TestStepMachine::refusalQuotesTheServer() {
    QFETCH(int, step);
    QFETCH(QString, capa);
    QFETCH(bool, encrypted);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(bool, delayInfo);

    MachineRig rig;
    // The blanks around the name are trimmed, as the hint reads "mailhost:995".
    rig.pop.ServerName = QStringLiteral(" mailhost ");
    rig.host.encrypted = encrypted;
    if (!capa.isEmpty()) {
        rig.replyInStep(StepCapa, capa);
        rig.host.calls.clear();
    }
    rig.replyInStep(step, reply);
    QCOMPARE(rig.host.calls, QStringList{QStringLiteral("abort ") + message});
    QCOMPARE(rig.log.text().contains(QStringLiteral("     [ Der Server lässt eine neue Anmeldung "
                                                    "erst 900 Sekunden nach der letzten zu "
                                                    "(LOGIN-DELAY); die Ablehnung kann daran "
                                                    "liegen ]")),
             delayInfo);
}

// The accepted log-on tells the session the delay of the capabilities asked last: after STLS,
// those given inside the encryption.
void TestStepMachine::logOnReportsTheLaterDelay_data() {
    QTest::addColumn<QString>("plainCapa");
    QTest::addColumn<QString>("encryptedCapa");
    QTest::addColumn<int>("delay");
    QTest::newRow("announced inside TLS") << "+OK\r\nSTLS\r\nLOGIN-DELAY 900\r\n.\r\n"
                                          << "+OK\r\nUSER\r\nLOGIN-DELAY 60\r\n.\r\n"
                                          << 60;
    QTest::newRow("not announced inside TLS") << "+OK\r\nSTLS\r\nLOGIN-DELAY 900\r\n.\r\n"
                                              << "+OK\r\nUSER\r\n.\r\n"
                                              << 0;
    QTest::newRow("only inside TLS") << "+OK\r\nSTLS\r\n.\r\n"
                                     << "+OK\r\nUSER\r\nLOGIN-DELAY 2\r\n.\r\n"
                                     << 2;
}

// Plain CAPA, STLS, handshake, encrypted CAPA, USER, PASS: the accepted PASS reports the delay
// from the encrypted CAPA, and 0 when that list has none.
void TestStepMachine::logOnReportsTheLaterDelay() {
    QFETCH(QString, plainCapa);
    QFETCH(QString, encryptedCapa);
    QFETCH(int, delay);

    MachineRig rig;
    rig.replyInStep(StepCapa, plainCapa);
    QCOMPARE(rig.host.calls.last(), QStringLiteral("send STLS\r\n"));
    rig.machine.HandleReply(QStringLiteral("+OK Begin TLS\r\n"));
    // Encrypted from here on, so the USER that follows is sent without asking the user.
    rig.host.encrypted = true;
    rig.machine.TlsEstablished();
    rig.machine.HandleReply(encryptedCapa);
    rig.machine.HandleReply(QStringLiteral("+OK\r\n"));
    rig.host.calls.clear();
    // Only the accepted PASS is checked; calls was cleared just before.
    rig.machine.HandleReply(QStringLiteral("+OK Logged in.\r\n"));
    QCOMPARE(rig.host.calls.value(0), QStringLiteral("logged on, delay %1").arg(delay));
}

// A server that deletes what was retrieved is listed only on the user's yes.
void TestStepMachine::expiryAskedBeforeTheListing() {
    for (const bool yes : {false, true}) {
        MachineRig rig;
        rig.host.encrypted = true;
        rig.host.allowExpiry = yes;
        // EXPIRE 0 makes the expiry question come up; PIPELINING lets USER and PASS go out in one
        // batch.
        rig.replyInStep(StepCapa, QStringLiteral("+OK\r\nEXPIRE 0\r\nPIPELINING\r\n.\r\n"));
        // Name and password went out together, the listing not yet.
        QVERIFY(rig.host.calls.contains(QStringLiteral("ahead USER anna\r\nPASS geheim\r\n")));
        // This answers USER. The next reply answers PASS.
        rig.machine.HandleReply(QStringLiteral("+OK\r\n"));
        rig.host.calls.clear();
        rig.machine.HandleReply(QStringLiteral("+OK Logged in.\r\n"));
        // The delay is 0 because this CAPA announces none. On a no, nothing is sent after the
        // question.
        QStringList expected{"logged on, delay 0", "expiry?"};
        // Only then the listing's first command goes out (ahead, as the server takes batches).
        if (yes)
            expected << "ahead STAT\r\n"
                     << "await STAT\r\n";
        QCOMPARE(rig.host.calls, expected);
    }
}

QTEST_GUILESS_MAIN(TestStepMachine)
#include "tst_stepmachine.moc"
