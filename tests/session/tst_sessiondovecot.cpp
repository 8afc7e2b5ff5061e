// The session against a real Dovecot POP3 server: it reads every message's number, sender,
// recipient, subject, date and size exactly, previews a message as the server sends it, writes
// the protocol log it promises, and deletes exactly the marked messages, or none at all when
// the pass does not reach its QUIT. What the list must show is worked out here from the text
// of each message, by the rules of the list, not by the program's own helpers.

#include "session/dovecotrig.h"
#include "session/mailexpectation.h"
#include "support/dovecotserver.h"
#include "support/maildirwriter.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

using namespace MailExpectation;

// Log-on data for every rig here; the tests check that the password never shows in the log.
const QString User = QStringLiteral("anna");
const QString Password = QStringLiteral("geheim");
// The separator the session logs ahead of a new connection's line, expected again where a deletion
// pass reconnects.
const QString Separator = QString(90, QLatin1Char('_')) + QStringLiteral("\r\n");
// Info lines expected at the end of a listing and after each accepted DELE; the deletion tests
// also watch the log for DeletedInfo to learn that a DELE has been answered.
const QString EndOfListInfo = QStringLiteral("     [ Ende der Nachrichtenliste erreicht ]\r\n\r\n");
const QString DeletedInfo = QStringLiteral("     [ Nachricht wurde gelöscht ]\r\n\r\n");

// CRLF lines "Zeile 1" to "Zeile count", the one numbered dottedLine starting with a dot so that
// the server must dot-stuff it: count 3 with dottedLine 2 gives Zeile 1, .Zeile 2, Zeile 3. The
// default 0 matches no line, as numbering starts at 1.
QByteArray BodyOfLines(int count, int dottedLine = 0) {
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body +=
            (i == dottedLine ? "." : "") + QByteArray("Zeile ") + QByteArray::number(i) + "\r\n";
    return body;
}

// Puts a fixed From, To, Subject and Date header and the empty line that ends it in front of body.
QByteArray WithHeader(const QByteArray& subject, const QByteArray& body) {
    return "From: Bernd <bernd@example.org>\r\nTo: anna@example.org\r\nSubject: " + subject +
           "\r\nDate: Mon, 3 Mar 2025 10:15:00 +0100\r\n\r\n" + body;
}

// A few megabytes: only its size and header may travel while the list is read.
QByteArray LargeMessage() {
    QByteArray body;
    const QByteArray filler(90, 'x');
    // Each line is 6 + 5 + 2 + 90 + 2 = 105 octets, so the body comes to 32000 × 105 = 3,360,000
    // octets, enough for the size check above 3000000 in readsEveryMessageExactly.
    for (int i = 1; i <= 32000; ++i)
        body += "Zeile " + QByteArray::number(i).rightJustified(5, '0') + ": " + filler + "\r\n";
    return WithHeader("Gross", body);
}

// A message text with the name the tests look it up by and print when its row differs.
struct NamedMessage {
    const char* name;
    QByteArray text;
};

// Headers as real mail has them, awkward ones included, and the messages the previews read.
QList<NamedMessage> AwkwardMailbox() {
    const QByteArray date = "Date: Mon, 3 Mar 2025 10:15:00 +0100\r\n";
    const QByteArray body = "\r\nHallo Anna,\r\nbis morgen.\r\n";
    // mail() appends the same Date line and short body, so most entries differ only in the header
    // lines given. The order of the list is the order the server numbers the messages in, which
    // NumberOf and the row checks rely on.
    const auto mail = [&](const QByteArray& header) { return header + date + body; };
    return {
        {"plain", MaildirWriter::sampleMessage("plain@test", "Hallo")},
        {"quoted name with comma",
         mail("From: \"Beispiel, Bernd\" <bernd@example.org>\r\nTo: anna@example.org\r\n"
              "Subject: Komma im Namen\r\n")},
        {"quoted address as name",
         mail("From: \"bernd@alt.example\" <bernd@neu.example>\r\nTo: anna@example.org\r\n"
              "Subject: Adresse als Name\r\n")},
        {"two recipients",
         mail("From: bernd@example.org\r\nTo: anna@example.org, otto@example.org\r\n"
              "Subject: Zwei Empfaenger\r\n")},
        {"two named recipients",
         mail("From: bernd@example.org\r\nTo: Anna <anna@example.org>, Otto "
              "<otto@example.org>\r\nSubject: Zwei mit Namen\r\n")},
        {"no subject", mail("From: bernd@example.org\r\nTo: anna@example.org\r\n")},
        {"subject without blank",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject:Ohne Leerzeichen\r\n")},
        {"subject with tab after colon",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject:\tTabulator\r\n")},
        {"folded subject",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: Erste Zeile\r\n"
              "\tzweite Zeile\r\n Subject: keine eigene Zeile\r\n")},
        {"folded sender",
         mail("From: Bernd Beispiel\r\n <bernd@example.org>\r\nTo: anna@example.org\r\n"
              "Subject: Umbrochener Absender\r\n")},
        {"duplicate from",
         mail("From: erst@example.org\r\nTo: anna@example.org\r\nSubject: Doppelt\r\n"
              "From: Zweiter <zweit@example.org>\r\n")},
        {"duplicate from, last without blank",
         mail("From: erst@example.org\r\nTo: anna@example.org\r\nSubject: Doppelt ohne\r\n"
              "From:zweit@example.org\r\n")},
        {"lower case names", "from: klein@example.org\r\nto: anna@example.org\r\nsubject: klein\r\n"
                             "date: Tue, 4 Mar 2025 08:00:00 +0000\r\n" +
                                 body},
        {"upper case names", "FROM: GROSS@EXAMPLE.ORG\r\nTO: ANNA@EXAMPLE.ORG\r\nSUBJECT: GROSS\r\n"
                             "DATE: Wed, 5 Mar 2025 09:00:00 +0000\r\n" +
                                 body},
        {"mixed case names",
         "fRoM: gemischt@example.org\r\ntO: anna@example.org\r\nsUbJeCt: gemischt\r\n"
         "DaTe: Thu, 6 Mar 2025 09:00:00 +0000\r\n" +
             body},
        {"look-alike fields",
         "From: echt@example.org\r\nTo: anna@example.org\r\nSubject: Echt\r\n" + date +
             "Reply-To: falle@example.org\r\nResent-From: falle@example.org\r\n"
             "X-Subject: Falle\r\nToken: falle@example.org\r\nFromage: falle@example.org\r\n"
             "Dated: Falle\r\nIn-Reply-To: <falle@example.org>\r\n" +
             body},
        {"blanks around subject",
         mail(
             "From: bernd@example.org\r\nTo: anna@example.org\r\nSubject:     viel Platz    \r\n")},
        {"subject of blanks only",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject:      \r\n")},
        {"tab kept in subject",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: \tmit Tab\t \r\n")},
        {"encoded words",
         mail("From: =?ISO-8859-1?Q?J=FCrgen?= <juergen@example.org>\r\nTo: anna@example.org\r\n"
              "Subject: =?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=\r\n")},
        {"8-bit Latin-1", mail("From: J\xfcrgen M\xfcller <juergen@example.org>\r\nTo: J\xf6rg\r\n"
                               "Subject: Gr\xfc\xdf"
                               "e aus K\xf6ln \xa7 \xbd\r\n")},
        {"no at sign", mail("From: MAILER-DAEMON\r\nTo: undisclosed-recipients:;\r\n"
                            "Subject: Ohne Adresse\r\n")},
        {"bare bracketed address",
         mail("From: <nur@example.org>\r\nTo: <anna@example.org>\r\nSubject: Nur Klammern\r\n")},
        {"several blanks",
         mail("From: Bernd  Beispiel   <bernd@example.org>\r\nTo:   anna@example.org  \r\n"
              "Subject: Leerzeichen\r\n")},
        {"name glued to address", mail("From: Bernd<bernd@example.org>\r\nTo: anna@example.org\r\n"
                                       "Subject: Angeklebt\r\n")},
        {"address with comment",
         mail("From: bernd@example.org (Bernd Beispiel)\r\nTo: anna@example.org\r\n"
              "Subject: Kommentar\r\n")},
        {"dates as text",
         "From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: Datum\r\n"
         "Date: 1 Jan 2000 00:00:00 GMT\r\nDate:   Fri, 28 Feb 2025 23:59:59 -0800 (PST)   \r\n" +
             body},
        {"no recipient, no date",
         "From: bernd@example.org\r\nSubject: Ohne An und Datum\r\n" + body},
        {"colons in subject",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: Re: AW: Fwd: x\r\n")},
        {"header fields in the body",
         mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: Kopf\r\n") +
             "Subject: aus dem Text\r\nFrom: text@example.org\r\n"},
        {"very long subject", mail("From: bernd@example.org\r\nTo: anna@example.org\r\nSubject: " +
                                   QByteArray(3000, 'L') + "\r\n")},
        {"LF line ends", "From: Lf <lf@example.org>\nTo: anna@example.org\nSubject: Nur LF\n"
                         "Date: Sat, 1 Mar 2025 12:00:00 +0100\n\nZeile\n.Punkt\n"},
        {"dot-stuffed body", WithHeader("Punkte", ".\r\n..\r\n.Punkt\r\nEnde\r\n")},
        {"header only, no separator",
         "From: kopf@example.org\r\nTo: anna@example.org\r\nSubject: Nur Kopf\r\n"},
        {"empty body", "From: leer@example.org\r\nTo: anna@example.org\r\nSubject: Leer\r\n\r\n"},
        {"large", LargeMessage()},
        {"preview short", WithHeader("Kurz", "Hallo Anna,\r\n.\r\n.Punkt am Anfang\r\n"
                                             "..zwei Punkte\r\n\r\nEnde\r\n")},
        {"preview 200 lines", WithHeader("Genau 200", BodyOfLines(200, 200))},
        {"preview 201 lines", WithHeader("201 Zeilen", BodyOfLines(201, 200))},
        {"preview 250 LF lines",
         QByteArray(WithHeader("250 Zeilen", BodyOfLines(250, 201))).replace("\r\n", "\n")},
    };
}

// The 1-based place of the entry with that name, which on the shared server is its message number,
// so "plain" gives 1; 0 when no entry has the name, which previewShowsTheServersText checks for
// before using it.
int NumberOf(const QList<NamedMessage>& mailbox, const QByteArray& name) {
    for (int i = 0; i < mailbox.size(); ++i) {
        if (name == mailbox.at(i).name)
            return i + 1;
    }
    return 0;
}

// The server's reply to CAPA, asked on a connection of its own: what the log must show of it.
// Empty when the server could not be asked.
QString CapaReplyOf(const DovecotServer& server) {
    QTcpSocket socket;
    socket.connectToHost(server.host(), quint16(server.port()));
    QByteArray data;
    // Reads until the data ends with end, waiting up to 5 s for each chunk, and tells whether it
    // got there; a server that stays silent ends the wait with false.
    const auto readUntil = [&](const QByteArray& end) {
        while (!data.endsWith(end) && socket.waitForReadyRead(5000))
            data += socket.readAll();
        return data.endsWith(end);
    };
    // The greeting line is read and thrown away, so data holds only the reply to CAPA, whose
    // multi-line form ends with a lone dot line.
    if (!socket.waitForConnected(5000) || !readUntil("\r\n"))
        return {};
    data.clear();
    socket.write("CAPA\r\n");
    if (!readUntil("\r\n.\r\n"))
        return {};
    // QUIT ends this side connection; only its sending is awaited, not the reply.
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(5000);
    // Latin-1 turns each octet into one character.
    return QString::fromLatin1(data);
}

// Starts the server, logs how long that took and puts the messages in its mailbox; false if either
// step fails, and the callers then print the server's errorString.
bool Start(DovecotServer& dovecot, const QByteArrayList& messages) {
    if (!dovecot.start())
        return false;
    qInfo("Dovecot started in %lld ms", dovecot.startMilliseconds());
    return dovecot.fill(messages);
}

// The start of a deletion test: a server of its own with the messages, and a session logged on
// to it and resting, with the given rows marked.
struct LoggedOnMailbox {
    explicit LoggedOnMailbox(QByteArrayList mailMessages)
        : messages(std::move(mailMessages)) {}

    // False, with the reason in failure, when the server did not start or the list was not read.
    bool start(const QList<int>& marked) {
        if (!Start(dovecot, messages)) {
            failure = dovecot.errorString();
            return false;
        }
        // rig stays null until the server runs; the tests dereference box.rig only after start
        // returned true.
        rig = std::make_unique<DovecotSessionRig>(dovecot, User, Password);
        // A log-on that fails or leaves the session busy puts the rig's whole log in failure.
        if (!rig->logOn() || !rig->resting()) {
            failure = rig->logged;
            return false;
        }
        // Rows are marked by list position after the listing, so the pass begins with exactly
        // these marks.
        for (int row : marked)
            rig->list.SetChecked(row, true);
        return true;
    }

    // Declared before rig, and members are destroyed in reverse order, so the rig goes before the
    // server it talks to.
    DovecotServer dovecot;
    const QByteArrayList messages;
    std::unique_ptr<DovecotSessionRig> rig;
    QString failure;
};

} // namespace

// initTestCase runs before every test and starts shared_; the slots then run in declared order,
// which puts wrongPasswordAborts last as its note asks.
class TestSessionDovecot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryMessageExactly();
    void emptyMailboxEndsTheListAtOnce();
    void previewShowsTheServersText_data();
    void previewShowsTheServersText();
    void wholeLogOfASmallSession();
    void deletesExactlyTheMarkedMessages();
    void sortedListDeletesTheMarkedMessages_data();
    void sortedListDeletesTheMarkedMessages();
    void allMarkedEmptiesTheMailbox();
    void marksChangedDuringThePassCountForRowsNotYetReached();
    void timeOutDuringThePassDeletesNothing();
    void wrongPasswordAborts();

private:
    // One server for the tests that only read; it keeps its mailbox unchanged.
    DovecotServer shared_;
    // The messages on shared_, in its numbering order: entry i is message i + 1.
    QList<NamedMessage> mailbox_;
};

void TestSessionDovecot::initTestCase() {
    mailbox_ = AwkwardMailbox();
    QByteArrayList texts;
    for (const NamedMessage& m : mailbox_)
        texts << m.text;
    // A failure in initTestCase stops QTest from running any test of this class.
    QVERIFY2(Start(shared_, texts), qPrintable(shared_.errorString()));
}

void TestSessionDovecot::readsEveryMessageExactly() {
    DovecotSessionRig rig(shared_, User, Password);
    QElapsedTimer clock;
    clock.start();
    // Only the log's last 2000 characters are printed, as the whole log of this mailbox is long.
    QVERIFY2(rig.logOn(), qPrintable(rig.logged.right(2000)));
    qInfo("%d messages read in %lld ms", int(mailbox_.size()), clock.elapsed());
    QVERIFY2(rig.resting(), qPrintable(rig.window.status + rig.prompts.lastText()));

    const QStringList rows = rig.rows();
    QCOMPARE(rows.size(), mailbox_.size());
    for (int n = 1; n <= mailbox_.size(); ++n) {
        const NamedMessage& m = mailbox_.at(n - 1);
        // ExpectedRow works the row out from the message text; on a mismatch the message's name
        // and both rows are printed.
        const QString expected = ExpectedRow(n, m.text);
        QVERIFY2(rows.at(n - 1) == expected,
                 qPrintable(QStringLiteral("%1\n   actual: %2\n expected: %3")
                                .arg(QLatin1String(m.name), rows.at(n - 1), expected)));
    }
    // A few cells spelled out, so the reference above cannot drift along with a fault.
    const auto cell = [&](const char* name, int k) {
        // SubItem takes the message number as the row, which holds because this list is unsorted
        // and in server order, as the loop above checked. By the values checked, column 1 holds
        // the sender address, 2 the first recipient, 3 the subject, 4 the date text and 5 the
        // size.
        return rig.list.SubItem(NumberOf(mailbox_, name), k);
    };
    QCOMPARE(cell("quoted name with comma", 1), QStringLiteral("bernd@example.org"));
    QCOMPARE(cell("quoted address as name", 1), QStringLiteral("bernd@neu.example"));
    QCOMPARE(cell("two named recipients", 2), QStringLiteral("anna@example.org"));
    // By these checks a field with no blank after its colon is not taken: "Subject:Ohne
    // Leerzeichen" leaves the subject empty, and of two From lines the later wins only when it has
    // the blank.
    QCOMPARE(cell("subject without blank", 3), QString());
    // The folded line is joined with its CRLF dropped and its tab kept, and the "Subject:" inside
    // it stays text.
    QCOMPARE(cell("folded subject", 3),
             QStringLiteral("Erste Zeile\tzweite Zeile Subject: keine eigene Zeile"));
    QCOMPARE(cell("folded sender", 1), QStringLiteral("bernd@example.org"));
    QCOMPARE(cell("duplicate from", 1), QStringLiteral("zweit@example.org"));
    QCOMPARE(cell("duplicate from, last without blank", 1), QStringLiteral("erst@example.org"));
    QCOMPARE(cell("look-alike fields", 1), QStringLiteral("echt@example.org"));
    QCOMPARE(cell("look-alike fields", 3), QStringLiteral("Echt"));
    // The blank after the colon and the trailing blank go; the tabs stay.
    QCOMPARE(cell("tab kept in subject", 3), QStringLiteral("\tmit Tab\t"));
    QCOMPARE(cell("8-bit Latin-1", 3), QStringLiteral("Grüße aus Köln § ½"));
    QCOMPARE(cell("8-bit Latin-1", 2), QStringLiteral("Jörg"));
    QCOMPARE(cell("name glued to address", 1), QStringLiteral("bernd@example.org"));
    // The later of two Date lines wins, trimmed of its surrounding blanks, with its bracketed
    // comment kept as text.
    QCOMPARE(cell("dates as text", 4), QStringLiteral("Fri, 28 Feb 2025 23:59:59 -0800 (PST)"));
    QCOMPARE(cell("header fields in the body", 3), QStringLiteral("Kopf"));
    // Over 3,000,000 octets, per the body size worked out in LargeMessage.
    QVERIFY(cell("large", 5).toLongLong() > 3000000);

    // After CAPA, USER, PASS and STAT, LIST and TOP alternate for every message until the first
    // refused LIST, sent ahead of their replies; nothing else.
    QCOMPARE(rig.commandsFrom(0), ListingCommands(User, Password, int(mailbox_.size())));
    QVERIFY(rig.logged.endsWith(EndOfListInfo));
    QCOMPARE(rig.window.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    QVERIFY(!rig.logged.contains(Password));
    QVERIFY(rig.prompts.shown.isEmpty());
}

// The server's account with no messages: the listing must end at once with the end-of-list line,
// no rows, no prompt and button 0 off.
void TestSessionDovecot::emptyMailboxEndsTheListAtOnce() {
    DovecotSessionRig rig(shared_, shared_.emptyUser(), shared_.emptyUserPassword());
    QVERIFY2(rig.logOn(), qPrintable(rig.logged));
    QVERIFY2(rig.resting(), qPrintable(rig.window.status + rig.prompts.lastText()));
    QCOMPARE(rig.list.Count(), 0);
    QCOMPARE(rig.commandsFrom(0),
             ListingCommands(shared_.emptyUser(), shared_.emptyUserPassword(), 0));
    QVERIFY(rig.logged.endsWith(EndOfListInfo));
    QVERIFY(!rig.window.buttonEnabled.value(0));
    QVERIFY(rig.prompts.shown.isEmpty());
}

// A TOP n 200 reply carries all 6 body lines of the short message, 200 where the body is longer,
// and none for a message with no empty line after its header. The dotted lines sit at 200, the
// last line sent, and at 201, the first one cut.
void TestSessionDovecot::previewShowsTheServersText_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("bodyLines"); // body lines the server must send
    QTest::newRow("short, dot-stuffed") << QByteArray("preview short") << 6;
    QTest::newRow("exactly 200") << QByteArray("preview 200 lines") << 200;
    QTest::newRow("201 lines") << QByteArray("preview 201 lines") << 200;
    QTest::newRow("250 LF lines") << QByteArray("preview 250 LF lines") << 200;
    QTest::newRow("large") << QByteArray("large") << 200;
    QTest::newRow("header only") << QByteArray("header only, no separator") << 0;
}

void TestSessionDovecot::previewShowsTheServersText() {
    QFETCH(QByteArray, name);
    QFETCH(int, bodyLines);
    const int n = NumberOf(mailbox_, name);
    QVERIFY(n > 0);
    const QByteArray& message = mailbox_.at(n - 1).text;
    const QString expected = ExpectedTop(message, 200);
    // The reference cuts where the server must: the status line, the header with its empty
    // line, bodyLines lines of the body and the dot line.
    const QStringList lines = Lines(message);
    // The header counts through its empty line, or is the whole message when it has none. For
    // "preview short", 4 fields and the empty line give 5, so the reference must hold 1 + 5 + 6 +
    // 1 = 13 line ends.
    const qsizetype headerLines =
        lines.contains(QString()) ? lines.indexOf(QString()) + 1 : lines.size();
    QCOMPARE(expected.count(QStringLiteral("\r\n")), 1 + headerLines + bodyLines + 1);

    DovecotSessionRig rig(shared_, User, Password);
    QVERIFY2(rig.logOn() && rig.resting(), qPrintable(rig.prompts.lastText()));
    // Counts previewReady signals; each carries the preview text as its first argument.
    QSignalSpy previews(&rig.session, &Session::previewReady);
    for (int request = 1; request <= 2; ++request) {
        // The same row again asks the server again; the connection rests between previews.
        const qsizetype logStart = rig.logged.size();
        rig.session.RequestPreview(QString::number(n));
        // wait returns on the next signal, or false after 10 s, in which case the log of this
        // request is printed.
        QVERIFY2(previews.wait(10000), qPrintable(rig.logged.mid(logStart, 2000)));
        QCOMPARE(previews.size(), request);
        QCOMPARE(previews.last().first().toString(), expected);
        QCOMPARE(rig.socket.sent.last(), QStringLiteral("TOP %1 200\r\n").arg(n));
        QCOMPARE(rig.pop().Step, 3000);
        QVERIFY(rig.session.ConnectionOpen());
        QVERIFY(!rig.window.tickRunning);

        // One info line per chunk that arrived.
        const QString log = rig.logged.mid(logStart);
        QVERIFY(log.startsWith(
            QStringLiteral("--> SEND(3000): TOP %1 200\r\n<-- RECEIVED: +OK").arg(n)));
        // The reply may come in several chunks, each logged as RECEIVED, and each must be followed
        // by one info line naming the message.
        const qsizetype chunks = log.count(QStringLiteral("<-- RECEIVED: "));
        QCOMPARE(log.count(QStringLiteral("     [ Kopf und etwas Text der Nachricht %1 "
                                          "eingelesen ]\r\n\r\n")
                               .arg(n)),
                 chunks);
        if (name == "large")
            qInfo("the large preview came in %d chunks", int(chunks));
    }
    QVERIFY(rig.prompts.shown.isEmpty());
}

// The complete log of a two-message session, text and colour of every character: sent lines red,
// received blue, separator and info lines black. The second message has only LF line ends.
void TestSessionDovecot::wholeLogOfASmallSession() {
    DovecotServer dovecot;
    const QByteArrayList messages{
        MaildirWriter::sampleMessage("eins@test", "Erste"),
        "From: Otto <otto@example.org>\nTo: anna@example.org\nSubject: Zweite\n\nText\n"};
    QVERIFY2(Start(dovecot, messages), qPrintable(dovecot.errorString()));
    DovecotSessionRig rig(dovecot, User, Password);
    QVERIFY2(rig.logOn() && rig.resting(), qPrintable(rig.logged));
    QCOMPARE(rig.rows(), ExpectedRows(messages));
    // The CAPA reply is taken from the server on a connection of its own rather than written out
    // here, and must contain PIPELINING for the expected entries below to hold.
    const QString capaReply = CapaReplyOf(dovecot);
    QVERIFY2(capaReply.startsWith(QStringLiteral("+OK\r\n")) &&
                 capaReply.contains(QStringLiteral("\r\nPIPELINING\r\n")),
             qPrintable(capaReply));

    const QColor black = ProtocolLog::black(), red = ProtocolLog::red(), blue = ProtocolLog::blue();
    QList<std::pair<QString, QColor>> entries{
        {Separator, black},
        {QStringLiteral("--> Connecting to 127.0.0.1, Port %1\r\n\r\n").arg(dovecot.port()), red},
        {"<-- RECEIVED: +OK Dovecot (Debian) ready.\r\n", blue},
        {"     [ Verbindung zum Server steht ]\r\n\r\n", black},
        {"--> SEND(1005): CAPA\r\n", red},
        {"<-- RECEIVED: " + capaReply, blue},
        {"--> SEND(1001): USER anna\r\n", red},
        {"<-- RECEIVED: +OK\r\n", blue},
        {"     [ Postfachname akzeptiert ]\r\n\r\n", black},
        {"--> SEND(1002): PASS <hidden>\r\n", red},
        {"<-- RECEIVED: +OK Logged in.\r\n", blue},
        {"     [ Passwort akzeptiert ]\r\n\r\n", black},
        // The server offers PIPELINING and UIDL: the count, the ids and the sizes sent together,
        // then the headers, logged command by command as each reply is taken.
        {"--> SEND(1008): STAT\r\n", red},
        {QStringLiteral("<-- RECEIVED: +OK 2 %1\r\n")
             .arg(MaildirWriter::pop3Size(messages.at(0)) +
                  MaildirWriter::pop3Size(messages.at(1))),
         blue},
        {"--> SEND(1010): UIDL\r\n", red},
        {QStringLiteral("<-- RECEIVED: +OK\r\n1 %1\r\n2 %2\r\n.\r\n")
             .arg(rig.list.UniqueId(1), rig.list.UniqueId(2)),
         blue},
        {"--> SEND(1011): LIST\r\n", red},
        {QStringLiteral("<-- RECEIVED: +OK 2 messages:\r\n1 %1\r\n2 %2\r\n.\r\n")
             .arg(MaildirWriter::pop3Size(messages.at(0)))
             .arg(MaildirWriter::pop3Size(messages.at(1))),
         blue},
        {"     [ Größe und eindeutige Kennung von 2 Nachrichten eingelesen (LIST, UIDL) ]\r\n\r\n",
         black}};
    // Then for each message a TOP n 0, its header as the server returns it, and one info line.
    for (int n = 1; n <= 2; ++n) {
        const QByteArray& m = messages.at(n - 1);
        entries << std::pair{QStringLiteral("--> SEND(1004): TOP %1 0\r\n").arg(n), red}
                << std::pair{"<-- RECEIVED: " + ExpectedTop(m, 0), blue}
                << std::pair{
                       QStringLiteral("     [ Kopf der Nachricht %1 eingelesen ]\r\n\r\n").arg(n),
                       black};
    }
    entries << std::pair{EndOfListInfo, black};

    QString expected;
    QList<QRgb> expectedColours;
    // One colour value per character, so expectedColours lines up with expected: a text of 20
    // characters adds 20 equal entries.
    for (const auto& [text, colour] : entries) {
        expected += text;
        expectedColours.append(QList<QRgb>(text.size(), colour.rgb()));
    }
    // Line by line first, so that a failure shows the first line that differs.
    QCOMPARE(rig.log.text().split(QStringLiteral("\r\n")), expected.split(QStringLiteral("\r\n")));
    QCOMPARE(rig.log.text(), expected);
    QList<QRgb> colours;
    // Each run of the log is widened to one value per character for the same comparison.
    for (const ProtocolLog::Run& run : rig.log.runs())
        colours.append(QList<QRgb>(run.length, run.colour.rgb()));
    QVERIFY(colours == expectedColours);
    QVERIFY(!rig.logged.contains(Password));
}

// Marks rows 2 and 5 of seven; the pass must log UIDL, both DELEs and QUIT, then reconnect and
// read the five that are left.
void TestSessionDovecot::deletesExactlyTheMarkedMessages() {
    LoggedOnMailbox box(Numbered(7));
    QVERIFY2(box.start({2, 5}), qPrintable(box.failure));
    DovecotSessionRig& rig = *box.rig;
    const DovecotServer& dovecot = box.dovecot;
    const qsizetype logStart = rig.logged.size();
    const qsizetype sentStart = rig.socket.sent.size();
    // The pass begins with the unique ids, as listed.
    QString uidl = QStringLiteral("+OK\r\n");
    for (int n = 1; n <= rig.list.Count(); ++n)
        uidl += QStringLiteral("%1 %2\r\n").arg(n).arg(rig.list.UniqueId(n));
    uidl += QStringLiteral(".\r\n");

    rig.session.DeleteMarked();
    // Right after DeleteMarked the list counts as incomplete until the new listing ends.
    QVERIFY(!rig.pop().ListComplete);
    QCOMPARE(rig.window.status, QStringLiteral(" Die markierten Mails werden gelöscht ..."));
    QVERIFY2(rig.waitForListEnd() && rig.resting(), qPrintable(rig.logged.mid(logStart)));

    const QString expectedLog =
        "--> SEND(2004): UIDL\r\n<-- RECEIVED: " + uidl +
        "--> SEND(2002): DELE 2\r\n<-- RECEIVED: +OK Marked to be deleted.\r\n" + DeletedInfo +
        "--> SEND(2002): DELE 5\r\n<-- RECEIVED: +OK Marked to be deleted.\r\n" + DeletedInfo +
        "--> SEND(2003): QUIT\r\n<-- RECEIVED: +OK Logging out, messages deleted.\r\n"
        "     [ Verbindung wurde abgebaut ]\r\n\r\n" +
        Separator +
        QStringLiteral("--> Connecting to 127.0.0.1, Port %1\r\n\r\n").arg(dovecot.port()) +
        "<-- RECEIVED: +OK Dovecot (Debian) ready.\r\n";
    // Only the start of the new log is compared: the pass and the first line of the new
    // connection.
    QCOMPARE(rig.logged.mid(logStart, expectedLog.size()), expectedLog);
    QCOMPARE(rig.commandsFrom(sentStart), QStringList({"UIDL", "DELE 2", "DELE 5", "QUIT"}) +
                                              ListingCommands(User, Password, 5, true));

    // The server has dropped exactly the two, and the list is read afresh and renumbered.
    QTRY_COMPARE(DovecotDisconnects(dovecot, QStringLiteral("Logged out")), 1);
    // The ids are the original message numbers: 2 and 5 are gone.
    QCOMPARE(dovecot.mailbox().messageIds(), Ids({1, 3, 4, 6, 7}));
    QCOMPARE(rig.rows(), ExpectedRows(Pick(box.messages, {1, 3, 4, 6, 7})));
}

// Header 6 once sorts by size ascending: 4 (230), 2 (300), 6 (400), 3 (600), 1 (950), 5 (1250), so
// the marked 1, 4 and 5, met from the top, give DELE 4, DELE 1, DELE 5. Header 4 twice sorts
// subjects descending: Foxtrot 3, Echo 5, Delta 1, Charlie 6, Bravo 4, Alpha 2, giving DELE 5, 1,
// 4.
void TestSessionDovecot::sortedListDeletesTheMarkedMessages_data() {
    QTest::addColumn<QList<int>>("clicks");       // column headers clicked, 1-based
    QTest::addColumn<QStringList>("rowOrder");    // message numbers from the top
    QTest::addColumn<QStringList>("deleteOrder"); // the DELE commands of the pass

    // Messages 1 to 6: sizes about 950, 300, 600, 230, 1250, 400 octets; subjects Delta, Alpha,
    // Foxtrot, Bravo, Echo, Charlie. Marked: 1, 4 and 5.
    QTest::newRow("by size") << QList<int>{6} << QStringList{"4", "2", "6", "3", "1", "5"}
                             << QStringList{"DELE 4", "DELE 1", "DELE 5"};
    QTest::newRow("by subject, descending")
        << QList<int>{4, 4} << QStringList{"3", "5", "1", "6", "4", "2"}
        << QStringList{"DELE 5", "DELE 1", "DELE 4"};
}

void TestSessionDovecot::sortedListDeletesTheMarkedMessages() {
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, rowOrder);
    QFETCH(QStringList, deleteOrder);

    // The padding lengths make the message sizes listed in the data rows.
    const QList<std::pair<QByteArray, int>> subjectAndPadding{{"Delta", 780},   {"Alpha", 130},
                                                              {"Foxtrot", 430}, {"Bravo", 60},
                                                              {"Echo", 1080},   {"Charlie", 230}};
    QByteArrayList messages;
    for (int n = 1; n <= 6; ++n) {
        const auto& [subject, padding] = subjectAndPadding.at(n - 1);
        messages << MaildirWriter::sampleMessage("m" + QByteArray::number(n) + "@test", subject,
                                                 QByteArray(padding, 'x') + "\r\n");
    }
    LoggedOnMailbox box(messages);
    QVERIFY2(box.start({}), qPrintable(box.failure));
    DovecotSessionRig& rig = *box.rig;
    const DovecotServer& dovecot = box.dovecot;

    for (int column : clicks)
        rig.session.SortByColumn(column);
    QStringList order;
    for (int position = 1; position <= rig.list.Count(); ++position) {
        order << rig.list.RowText(position);
        // Marks go by the message number shown at each position, since the rows are sorted.
        if (QStringList{"1", "4", "5"}.contains(rig.list.RowText(position)))
            rig.list.SetChecked(position, true);
    }
    QCOMPARE(order, rowOrder);
    const qsizetype sentStart = rig.socket.sent.size();

    rig.session.DeleteMarked();
    QVERIFY2(rig.waitForListEnd() && rig.resting(), qPrintable(rig.logged));
    // DELE follows the rows from the top, not the message numbers.
    QCOMPARE(rig.commandsFrom(sentStart), QStringList{"UIDL"} + deleteOrder + QStringList{"QUIT"} +
                                              ListingCommands(User, Password, 3, true));
    QCOMPARE(dovecot.mailbox().messageIds(), Ids({2, 3, 6}));
    // The new list arrives in the server's order, unsorted.
    QCOMPARE(rig.rows(), ExpectedRows(Pick(messages, {2, 3, 6})));
}

// Every row marked: four DELEs, an empty mailbox on the server and a new listing that ends with no
// rows.
void TestSessionDovecot::allMarkedEmptiesTheMailbox() {
    LoggedOnMailbox box(Numbered(4));
    QVERIFY2(box.start({1, 2, 3, 4}), qPrintable(box.failure));
    DovecotSessionRig& rig = *box.rig;
    const DovecotServer& dovecot = box.dovecot;
    const qsizetype sentStart = rig.socket.sent.size();

    rig.session.DeleteMarked();
    QVERIFY2(rig.waitForListEnd() && rig.resting(), qPrintable(rig.logged));
    QCOMPARE(rig.commandsFrom(sentStart),
             QStringList({"UIDL", "DELE 1", "DELE 2", "DELE 3", "DELE 4", "QUIT"}) +
                 ListingCommands(User, Password, 0, true));
    QCOMPARE(dovecot.mailbox().messageIds(), QStringList());
    QCOMPARE(rig.list.Count(), 0);
    QVERIFY(rig.logged.endsWith(EndOfListInfo));
}

// Marks changed while the pass runs: rows the walk has passed or deleted keep their outcome, later
// rows follow the new marks, so DELE 7 goes out and DELE 6 does not.
void TestSessionDovecot::marksChangedDuringThePassCountForRowsNotYetReached() {
    LoggedOnMailbox box(Numbered(7));
    QVERIFY2(box.start({2, 4, 6}), qPrintable(box.failure));
    DovecotSessionRig& rig = *box.rig;
    const DovecotServer& dovecot = box.dovecot;
    const qsizetype sentStart = rig.socket.sent.size();

    // Once DELE 2 is answered the walk has sent DELE 4; then the user changes the marks.
    bool changed = false;
    // Runs after each reply but acts only once, on the first reply after DELE 2 was accepted; by
    // then DELE 4 must be the last command sent.
    rig.afterEachReply([&] {
        if (changed || !rig.logged.contains(DeletedInfo))
            return;
        changed = true;
        QCOMPARE(rig.socket.sent.last(), QStringLiteral("DELE 4\r\n"));
        rig.list.SetChecked(1, true);  // already passed
        rig.list.SetChecked(2, false); // already deleted
        rig.list.SetChecked(6, false);
        rig.list.SetChecked(7, true);
    });
    rig.session.DeleteMarked();
    QVERIFY2(rig.waitForListEnd(), qPrintable(rig.logged));
    QVERIFY(changed);
    // Row 1, marked once the pass had gone by, is marked again on the new list.
    QCOMPARE(rig.window.status,
             QStringLiteral(" Konto komplett eingelesen; 1 Markierung der letzten Liste "
                            "wiederhergestellt"));
    QVERIFY(rig.list.IsChecked(1));
    // Cleared again so that the row compare below, which also covers marks, meets unmarked rows.
    rig.list.SetChecked(1, false);
    QCOMPARE(rig.commandsFrom(sentStart),
             QStringList({"UIDL", "DELE 2", "DELE 4", "DELE 7", "QUIT"}) +
                 ListingCommands(User, Password, 4, true));
    // Of messages 1 to 7 the server keeps all but 2, 4 and 7.
    QCOMPARE(dovecot.mailbox().messageIds(), Ids({1, 3, 5, 6}));
    QCOMPARE(rig.rows(), ExpectedRows(Pick(box.messages, {1, 3, 5, 6})));
}

// A time-out while a DELE reply is awaited must close without QUIT, so the server keeps all seven
// messages, and a new log-on shows the same rows and marks.
void TestSessionDovecot::timeOutDuringThePassDeletesNothing() {
    LoggedOnMailbox box(Numbered(7));
    QVERIFY2(box.start({2, 5}), qPrintable(box.failure));
    DovecotSessionRig& rig = *box.rig;
    const DovecotServer& dovecot = box.dovecot;
    const QStringList rowsBefore = rig.rows();
    const QStringList idsBefore = dovecot.mailbox().messageIds();
    QCOMPARE(idsBefore.size(), 7);

    // DELE 2 has been accepted and DELE 5 sent; its reply is awaited when the minutes run out.
    bool timedOut = false;
    rig.afterEachReply([&] {
        if (timedOut || !rig.logged.contains(DeletedInfo))
            return;
        timedOut = true;
        QVERIFY(rig.session.ReplyAwaited());
        // 119 ticks leave the connection open; the 120th ends it, and the prompt then speaks of 2
        // minutes.
        for (int tick = 1; tick < 120; ++tick)
            rig.session.Tick();
        QVERIFY(rig.session.ConnectionOpen());
        rig.session.Tick();
    });
    rig.session.DeleteMarked();
    // Waits until the callback has fired.
    QVERIFY(rig.waitFor([&] { return timedOut; }));

    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Keine Antwort seit 2 Minute(n). Die Verbindung wird daher "
                            "abgebrochen."));
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(rig.window.buttonEnabled.value(0));
    QVERIFY(!rig.window.buttonEnabled.value(1));
    QVERIFY(!rig.session.ConnectionOpen());
    QCOMPARE(rig.rows(), rowsBefore); // rows and marks stay
    QVERIFY(rig.socket.sent.contains(QStringLiteral("DELE 5\r\n")));
    // No QUIT went out, and in POP3 a DELE takes effect only when the session ends with QUIT.
    QVERIFY(!rig.socket.sent.contains(QStringLiteral("QUIT\r\n")));

    // The server ends the session without QUIT and keeps everything.
    QTRY_VERIFY2_WITH_TIMEOUT(DovecotDisconnects(dovecot, QStringLiteral("Connection closed")) == 1,
                              qPrintable(DovecotDisconnectReport(dovecot)), 10000);
    QCOMPARE(DovecotDisconnects(dovecot), 1);
    QCOMPARE(dovecot.mailbox().messageIds(), idsBefore);
    // A new log-on shows the same rows with the same marks.
    QVERIFY2(rig.logOn(), qPrintable(rig.prompts.lastText()));
    QCOMPARE(rig.rows(), rowsBefore);
    QVERIFY(rig.window.status.endsWith(QStringLiteral("Markierungen der letzten Liste "
                                                      "wiederhergestellt")));
}

// Dovecot delays the next log-on from the same address after a wrong password, so this one
// runs last, on a server of its own.
void TestSessionDovecot::wrongPasswordAborts() {
    DovecotServer dovecot;
    QVERIFY2(Start(dovecot, Numbered(2)), qPrintable(dovecot.errorString()));
    DovecotSessionRig rig(dovecot, User, QStringLiteral("falsch"));
    QElapsedTimer clock;
    clock.start();
    // The check on logOn only requires the attempt to finish; the refusal is judged by the checks
    // below.
    QVERIFY2(rig.logOn(), qPrintable(rig.logged));
    qInfo("the wrong password was refused after %lld ms", clock.elapsed());

    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.shown.first().icon, Prompts::Icon::Error);
    QCOMPARE(rig.prompts.shown.first().buttons, Prompts::Buttons::Ok);
    // Dovecot's "[AUTH]" marks the wrong credentials, not a server that takes them only over an
    // encrypted connection.
    QCOMPARE(rig.prompts.shown.first().text,
             QStringLiteral("Der Server hat Postfachname und Passwort nicht angenommen.\r\rDer "
                            "Server meldet: -ERR [AUTH] Authentication failed."));
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(rig.window.buttonEnabled.value(0));
    QVERIFY(!rig.window.buttonEnabled.value(1));
    // After the refusal the connection is closed and no rows were added.
    QVERIFY(!rig.session.ConnectionOpen());
    QCOMPARE(rig.list.Count(), 0);
    // Dovecot takes commands in batches: the listing's first commands went out with the name and
    // the password, and their replies were never looked at.
    QCOMPARE(rig.commandsFrom(0),
             QStringList({"CAPA", "USER anna", "PASS falsch", "STAT", "UIDL", "LIST"}));
    // The refusal is the last reply judged; the refusals of what went along with it, where they
    // came in the same data, are only logged.
    const QString refused = QStringLiteral("--> SEND(1002): PASS <hidden>\r\n"
                                           "<-- RECEIVED: -ERR [AUTH] Authentication failed.\r\n");
    const qsizetype at = rig.logged.indexOf(refused);
    QVERIFY2(at >= 0, qPrintable(rig.logged.right(400)));
    // Nothing is sent after the refused PASS.
    QVERIFY(!rig.logged.sliced(at + refused.size()).contains(QStringLiteral("--> SEND")));
    // The wrong password is kept out of the log as well.
    QVERIFY(!rig.logged.contains(QStringLiteral("falsch")));
}

QTEST_GUILESS_MAIN(TestSessionDovecot)
#include "tst_sessiondovecot.moc"
