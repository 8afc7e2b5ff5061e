/*
 * Tests the command-line handling in layers. ParseCommandLine turns the joined parameter text into
 * a CommandLineRequest of kind Nothing, HangUp, LogOn or Error. ProcessCommandLine acts on it
 * against a SessionRig, calling a close callback or a help callback and reporting whether the
 * interactive run continues. ReportCommandLineError shows the help question.
 * WipeCommandLineAfterFirstWord overwrites an argv-style area in place, and ArgumentArea rebuilds
 * that area as one contiguous buffer so the test can read the result as /proc would.
 */
#include "settings/accountinput.h"
#include "shell/commandline.h"
#include "support/sessionrig.h"

#include <QTest>

#include <cstring>
#include <vector>

using Kind = CommandLineRequest::Kind;
// Needed so Kind can be used as a QTest data column and with QFETCH.
Q_DECLARE_METATYPE(CommandLineRequest::Kind)

namespace {

// An argument area laid out as the kernel lays it out: every argument followed by its zero
// byte, one after the other, the program's name first.
struct ArgumentArea {
    // Records offsets rather than pointers while bytes is still growing, because appending can
    // reallocate; the argv pointers are taken only once the buffer is complete.
    explicit ArgumentArea(const QList<QByteArray>& arguments) {
        QList<qsizetype> starts;
        for (const QByteArray& a : QList<QByteArray>{"boxfeger"} + arguments) {
            starts << bytes.size();
            bytes += a;
            bytes += '\0';
        }
        for (const qsizetype s : starts)
            argv.push_back(bytes.data() + s);
        // Ends the vector with a null pointer, matching the C convention that argv[argc] is null.
        argv.push_back(nullptr);
    }
    // The count leaves out the terminating null pointer but includes the program name.
    int argc() const { return static_cast<int>(argv.size()) - 1; }
    // The area as /proc/<pid>/cmdline shows it, zero bytes as "|".
    QByteArray shown() const {
        // Works on a copy, so the bytes the argv pointers refer to stay untouched.
        QByteArray text = bytes;
        text.replace('\0', '|');
        return text;
    }

    // The argv pointers point into this buffer, so it must never be resized after construction;
    // the wipe test also checks that its size stays the same.
    QByteArray bytes;
    std::vector<char*> argv;
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void logOnFillsTheSession_data();
    void logOnFillsTheSession();
    void hangUpClosesTheWindow();
    void errorBoxOffersTheHelp_data();
    void errorBoxOffersTheHelp();
    void wipesAfterTheFirstWord_data();
    void wipesAfterTheFirstWord();
};

void TestCommandLine::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error");

    const QString few = QStringLiteral("Es wurden nicht genügend Parameter angegeben.");
    const QString noDot =
        QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein.");
    // Fields after kind default to empty, so each row states only what the parse is expected to
    // fill.
    const auto row = [](const char* name, const QStringList& arguments, Kind kind,
                        const QString& server = {}, const QString& mailbox = {},
                        const QString& password = {}, const QString& error = {}) {
        QTest::newRow(name) << arguments << kind << server << mailbox << password << error;
    };
    row("nothing", {}, Kind::Nothing);
    // Words that consist only of blanks count as no parameters, just like no arguments at all.
    row("blanks only", {"   ", " "}, Kind::Nothing);
    row("empty arguments", {"", ""}, Kind::Nothing);
    row("/auflegen", {"/auflegen"}, Kind::HangUp);
    row("/hangup", {"/hangup"}, Kind::HangUp);
    row("/HangUp mixed case", {"/HangUp"}, Kind::HangUp);
    row("/AUFLEGEN with further words", {"/AUFLEGEN", "mail.example.org", "anna", "geheim"},
        Kind::HangUp);
    row("hang-up word after blanks", {"  /auflegen"}, Kind::HangUp);
    // The hang-up word is recognised only as the first word; elsewhere it is an ordinary word, and
    // two words are too few.
    row("hang-up word not first", {"mail.example.org", "/auflegen"}, Kind::Error, {}, {}, {}, few);
    // Matching is on the whole word, so a longer word that begins with the hang-up word is a
    // single ordinary word.
    row("hang-up word with a tail", {"/auflegenx"}, Kind::Error, {}, {}, {}, few);
    row("one word", {"mail.example.org"}, Kind::Error, {}, {}, {}, few);
    row("two words", {"mail.example.org", "anna"}, Kind::Error, {}, {}, {}, few);
    row("three words", {"mail.example.org", "anna", "geheim"}, Kind::LogOn, "mail.example.org",
        "anna", "geheim");
    // Only the first three words are used; a fourth is ignored without an error.
    row("further words ignored", {"mail.example.org", "anna", "geh", "eim"}, Kind::LogOn,
        "mail.example.org", "anna", "geh");
    // On a rejected server name serverWord still echoes the word, while mailbox and password stay
    // empty.
    row("no dot", {"mailhost", "anna", "geheim"}, Kind::Error, "mailhost", {}, {}, noDot);
    row("no dot with port", {"mailhost:110", "anna", "geheim"}, Kind::Error, "mailhost:110", {}, {},
        noDot);
    // Together with the row above this shows that the dot check covers the whole word, port part
    // included: "mailhost:110" is refused, but "mailhost:1.10" passes.
    row("dot only in the port part", {"mailhost:1.10", "anna", "geheim"}, Kind::LogOn,
        "mailhost:1.10", "anna", "geheim");
    row("numeric address", {"127.0.0.1:995", "anna", "geheim"}, Kind::LogOn, "127.0.0.1:995",
        "anna", "geheim");
    row("port 40000", {"mail.example.org:40000", "anna", "geheim"}, Kind::LogOn,
        "mail.example.org:40000", "anna", "geheim");
    // Two blanks give an empty word: the mailbox is empty, the mailbox becomes the password.
    row("double blank", {"mail.example.org", "", "anna", "geheim"}, Kind::LogOn, "mail.example.org",
        "", "anna");
    row("double blank inside one argument", {"mail.example.org  anna geheim"}, Kind::LogOn,
        "mail.example.org", "", "anna");
    // Blanks inside an argument separate words in the same way as the boundaries between
    // arguments.
    row("words inside one argument", {"mail.example.org anna", "geheim"}, Kind::LogOn,
        "mail.example.org", "anna", "geheim");
    // No quoting: the quotation marks belong to the words.
    row("quoted words", {"\"mail.example.org\"", "\"anna", "berg\"", "geheim"}, Kind::LogOn,
        "\"mail.example.org\"", "\"anna", "berg\"");
    row("trailing blanks", {"mail.example.org", "anna", "geheim  "}, Kind::LogOn,
        "mail.example.org", "anna", "geheim");
    // The blank splits the password, so only its first half is taken and the rest falls away as a
    // fourth word.
    row("password with a blank", {"mail.example.org", "anna", "geh eim"}, Kind::LogOn,
        "mail.example.org", "anna", "geh");
    // Only the blank separates words, so a tab-joined string is one word and therefore too few.
    row("tab is no separator", {"mail.example.org\tanna\tgeheim"}, Kind::Error, {}, {}, {}, few);
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(Kind, kind);
    QFETCH(QString, server);
    QFETCH(QString, mailbox);
    QFETCH(QString, password);
    QFETCH(QString, error);

    // Parsing has no side effects, so each field of the request can be compared directly.
    const CommandLineRequest request = ParseCommandLine(CommandLineParameterText(arguments));
    QCOMPARE(request.kind, kind);
    QCOMPARE(request.serverWord, server);
    QCOMPARE(request.mailbox, mailbox);
    QCOMPARE(request.password, password);
    QCOMPARE(request.error, error);
}

void TestCommandLine::logOnFillsTheSession_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");

    QTest::newRow("no port") << "mail.example.org"
                             << "mail.example.org" << 110;
    QTest::newRow("port 995") << "mail.example.org:995"
                              << "mail.example.org" << 995;
    // Every TCP port is usable, not only those up to 32767.
    QTest::newRow("port 40000") << "mail.example.org:40000"
                                << "mail.example.org" << 40000;
    // Port 0, a port above 65535 and a port that is not a number all fall back to 110 rather than
    // causing an error.
    QTest::newRow("port 0") << "mail.example.org:0"
                            << "mail.example.org" << 110;
    QTest::newRow("port too high") << "mail.example.org:65536"
                                   << "mail.example.org" << 110;
    QTest::newRow("port not a number") << "mail.example.org:pop"
                                       << "mail.example.org" << 110;
}

void TestCommandLine::logOnFillsTheSession() {
    QFETCH(QString, server);
    QFETCH(QString, host);
    QFETCH(int, port);

    SessionRig rig;
    QStringList calls;
    // The second argument bundles the session, the prompts and the two callbacks; here both
    // callbacks only log a name, so any unexpected call shows up in calls.
    const bool keepRunning =
        ProcessCommandLine({server, QStringLiteral("anna"), QStringLiteral("geheim")},
                           {rig.session, rig.prompts, [&] { calls << QStringLiteral("close"); },
                            [&] { calls << QStringLiteral("help"); }});

    // True means the window stays open for the session that has just started.
    QVERIFY(keepRunning);
    QVERIFY(calls.isEmpty());
    // The log-on has started with the account of the command line.
    QCOMPARE(rig.socket.calls, QStringList({QStringLiteral("close"),
                                            QStringLiteral("connect %1:%2").arg(host).arg(port)}));
    // A reference, so the fields read below are the session's state after the call.
    const PopSession& pop = rig.session.Record();
    QCOMPARE(pop.ServerName, host);
    QCOMPARE(pop.ServerPort, port);
    QCOMPARE(pop.MailboxName, QStringLiteral("anna"));
    QCOMPARE(pop.Password, QStringLiteral("geheim"));
    // The session is marked as started from the command line.
    QVERIFY(pop.CommandLineSession);
    QVERIFY(!pop.HangUpRequested);
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestCommandLine::hangUpClosesTheWindow() {
    // An empty account and port 0, so any account data taken from the further words would show up
    // in the checks below.
    SessionRig rig(QString(), 0, QString(), QString());
    const PopSession& pop = rig.session.Record();
    QStringList calls;
    bool requestedAtClose = false;
    const bool keepRunning =
        ProcessCommandLine({QStringLiteral("/hangup"), QStringLiteral("mail.example.org"),
                            QStringLiteral("anna"), QStringLiteral("geheim")},
                           {rig.session,
                            rig.prompts,
                            [&] {
                                calls << QStringLiteral("close");
                                // Reads the flag at the moment close runs, which shows that the
                                // hang-up request is set before the window is asked to close.
                                requestedAtClose = pop.HangUpRequested;
                            },
                            {}});

    // False: the program does not go on to an interactive run.
    QVERIFY(!keepRunning);
    QCOMPARE(calls, QStringList{QStringLiteral("close")});
    QVERIFY(requestedAtClose);
    // The further words are ignored.
    QVERIFY(rig.socket.calls.isEmpty());
    QVERIFY(pop.ServerName.isEmpty());
    QVERIFY(pop.Password.isEmpty());
    QVERIFY(!pop.CommandLineSession);
    QVERIFY(rig.prompts.shown.isEmpty());
}

void TestCommandLine::errorBoxOffersTheHelp_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("answer");

    const QStringList few{QStringLiteral("mail.example.org"), QStringLiteral("anna")};
    const QStringList noDot{QStringLiteral("mailhost"), QStringLiteral("anna"),
                            QStringLiteral("geheim")};
    const QString fewText = QStringLiteral("Es wurden nicht genügend Parameter angegeben.");
    const QString noDotText =
        QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein.");
    QTest::newRow("too few, Yes") << few << fewText << int(Prompts::Answer::Yes);
    QTest::newRow("too few, No") << few << fewText << int(Prompts::Answer::No);
    QTest::newRow("no dot, Yes") << noDot << noDotText << int(Prompts::Answer::Yes);
    QTest::newRow("no dot, No") << noDot << noDotText << int(Prompts::Answer::No);
    // A line break inside an argument would put a command of its own on the wire.
    const QStringList injected{QStringLiteral("mail.example.org"), QStringLiteral("anna"),
                               QStringLiteral("geheim\r\nDELE 1")};
    // The expected text is whatever AccountInput::Problem reports for these three words, so this
    // row follows that function instead of repeating its wording.
    QTest::newRow("line break in the password")
        << injected << AccountInput::Problem(injected[0], injected[1], injected[2])
        << int(Prompts::Answer::No);
}

void TestCommandLine::errorBoxOffersTheHelp() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(int, answer);

    SessionRig rig;
    FakePrompts& prompts = rig.prompts;
    const PopSession& pop = rig.session.Record();
    // Queues the answer the fake will give to the next prompt shown.
    prompts.answerNext(Prompts::Answer(answer));
    QStringList calls;
    const bool keepRunning = ProcessCommandLine(
        arguments, {rig.session, prompts, [&] { calls << QStringLiteral("close"); },
                    [&] { calls << QStringLiteral("help"); }});
    // No socket call at all: an invalid command line never starts a log-on.
    QVERIFY(rig.socket.calls.isEmpty());

    // The interactive run follows, without a log-on.
    QVERIFY(keepRunning);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    QCOMPARE(prompts.shown[0].text,
             QStringLiteral("Bei der parametergesteuerten Ausführung des Programms ist es zu "
                            "einem Fehler gekommen: ") +
                 error +
                 QStringLiteral("\r\n\r\nMöchten Sie einen kurzen Blick in die Online-Hilfe "
                                "werfen?"));
    // The help callback runs only on Yes; on No the calls list stays empty.
    QCOMPARE(calls, answer == int(Prompts::Answer::Yes) ? QStringList{QStringLiteral("help")}
                                                        : QStringList());
    QVERIFY(!pop.CommandLineSession);
    QVERIFY(!pop.HangUpRequested);

    // Without the help wired in, Yes shows nothing further.
    FakePrompts alone;
    alone.answerNext(Prompts::Answer::Yes);
    // An empty help callback must be tolerated: Yes then shows no second box.
    ReportCommandLineError(error, alone, {});
    QCOMPARE(alone.shown.size(), 1);
}

void TestCommandLine::wipesAfterTheFirstWord_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("shown");

    // What stays readable, then as many zero bytes (shown as "|") as the area holds after it.
    const auto row = [](const char* name, const QList<QByteArray>& arguments, const char* kept,
                        int zeros) {
        // Example for the log-on row: the area "boxfeger|mail.example.org|anna|geheim|" is 38
        // bytes, the kept part is 25, so 13 zeros follow.
        QTest::newRow(name) << arguments << QByteArray(kept) + QByteArray(zeros, '|');
    };
    row("log-on", {"mail.example.org", "anna", "geheim"}, "boxfeger|mail.example.org", 13);
    row("further words", {"mail.example.org", "anna", "geheim", "more"},
        "boxfeger|mail.example.org", 18);
    // "mail.example.org anna geheim x" plus its terminator is 31 bytes and the first word takes
    // 16, so 15 zeros: the blank right after the first word is wiped as well.
    row("all in one argument", {"mail.example.org anna geheim x"}, "boxfeger|mail.example.org", 15);
    row("leading blanks", {"  mail.example.org", "anna", "geheim"}, "boxfeger|  mail.example.org",
        13);
    // The blank first argument is not a word, so it stays readable along with the server name;
    // after them only the terminator and "anna|" remain, which is 6 bytes.
    row("a blank argument first", {" ", "mail.example.org", "anna"}, "boxfeger| |mail.example.org",
        6);
    row("double blank", {"mail.example.org", "", "anna", "geheim"}, "boxfeger|mail.example.org",
        14);
    // The zeros count bytes, not characters: the password takes 7 bytes plus its terminator,
    // giving 1 + 5 + 8 = 14.
    row("password with umlauts", {"mail.example.org", "anna", "gehe\xc3\xafm"},
        "boxfeger|mail.example.org", 14);
    // A password given with a blank in it leaves no half behind.
    row("password with a blank", {"mail.example.org", "anna", "Gehe im"},
        "boxfeger|mail.example.org", 14);
    // A forgotten mailbox puts the password second; a refused server name keeps it third.
    row("too few words", {"mail.example.org", "geheim"}, "boxfeger|mail.example.org", 8);
    row("server without a dot", {"localhost", "anna", "geheim"}, "boxfeger|localhost", 13);
    // After a hang-up word everything else is wiped: 1 + 17 + 5 + 7 = 30 bytes.
    row("hang-up with further words", {"/auflegen", "mail.example.org", "anna", "geheim"},
        "boxfeger|/auflegen", 30);
    // The area is " /hangup x|"; the leading blank and the word stay, and " x" with the terminator
    // gives 3 zeros.
    row("hang-up word inside an argument", {" /hangup x"}, "boxfeger| /hangup", 3);
    // With nothing after the first word the area stays as it was, terminator included, so the kept
    // text already ends in "|".
    row("one word", {"mail.example.org"}, "boxfeger|mail.example.org|", 0);
    row("no arguments", {}, "boxfeger|", 0);
}

void TestCommandLine::wipesAfterTheFirstWord() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, shown);

    ArgumentArea area(arguments);
    const QByteArray before = area.bytes;
    WipeCommandLineAfterFirstWord(area.argc(), area.argv.data());
    QCOMPARE(area.shown(), shown);
    // The wipe overwrites in place and never shortens the area.
    QCOMPARE(area.bytes.size(), before.size());
}

// No widgets are used here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
