/*
 * Tests the main window when Load gets command-line arguments. Server (with an optional port),
 * mailbox and password log on at once and store nothing. A server name the window refuses falls
 * back to an interactive run with one prompt. A leading "/Auflegen" only settles whether to hang
 * up the line, and Load returns false. Each test builds a fresh Form1Fixture whose fake socket,
 * prompts, internet and secret store record what the window did.
 */
#include "session/session.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QPushButton>
#include <QTest>

// The main window started with parameters after the program's name.
class TestForm1CommandLine : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so settings stored by one test are gone before the next.
    void init() { SettingsSandbox::clear(); }

    void logsOnAtOnceAndStoresNothing();
    void commandLineRunNeverAsksToHangUp();
    void errorLeavesAnInteractiveRun();
    void hangUpMode_data();
    void hangUpMode();
};

void TestForm1CommandLine::logsOnAtOnceAndStoresNothing() {
    Form1Fixture f;
    // The three arguments are server, mailbox and password. Load returns true here; in the hang-up
    // mode below it returns false.
    QVERIFY(f.window->Load({QStringLiteral("mail.example.org:995"), QStringLiteral("anna"),
                            QStringLiteral("geheim")}));
    QVERIFY(f.socket->calls.contains(QStringLiteral("connect mail.example.org:995")));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Boxfeger - MAIL.EXAMPLE.ORG für ANNA"));
    QVERIFY(!f.window->button(0)->isEnabled());
    // Server lines are injected one at a time, and each reply is checked by its index in sent. The
    // greeting draws CAPA, an -ERR to CAPA still leads on to USER, and +OK to USER brings PASS.
    f.socket->inject(QStringLiteral("+OK ready\r\n"));
    QCOMPARE(f.socket->sent.value(0), QStringLiteral("CAPA\r\n"));
    f.socket->inject(QStringLiteral("-ERR\r\n"));
    QCOMPARE(f.socket->sent.value(1), QStringLiteral("USER anna\r\n"));
    f.socket->inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(f.socket->sent.value(2), QStringLiteral("PASS geheim\r\n"));
    QVERIFY(f.prompts.shown.isEmpty());

    // The login dialog still offers the stored account: nothing went into the store or the
    // keyring.
    for (const QString& key :
         {SettingKeys::POP3, SettingKeys::PORT, SettingKeys::MBOX, SettingKeys::PASS})
        QCOMPARE(KVSAMMLUNG::GetSettingValue(key, QStringLiteral("-")), QStringLiteral("-"));
    // Neither the fake keyring nor the settings file holds anything of this account.
    QVERIFY(f.secrets.passwords.isEmpty());
    QVERIFY(!SettingsSandbox::fileContents().contains("anna"));
}

// Even when the log-on had to dial the line.
void TestForm1CommandLine::commandLineRunNeverAsksToHangUp() {
    Form1Fixture f;
    // The line starts offline on a modem whose dial succeeds, so the log-on has to dial first.
    f.internet.connected = false;
    f.internet.modem = true;
    f.internet.dialSucceeds = true;
    QVERIFY(f.window->Load(
        {QStringLiteral("mail.example.org"), QStringLiteral("anna"), QStringLiteral("geheim")}));
    QVERIFY(f.internet.calls.contains(QStringLiteral("dial")));
    // The session records that it dialed itself, yet closing the window neither asks about nor
    // sends a hang-up.
    QVERIFY(f.window->session().Record().DialedByProgram);
    f.window->close();
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(!f.internet.calls.contains(QStringLiteral("hangup")));
}

void TestForm1CommandLine::errorLeavesAnInteractiveRun() {
    Form1Fixture f;
    QVERIFY(f.window->Load(
        {QStringLiteral("mailhost"), QStringLiteral("anna"), QStringLiteral("geheim")}));
    // "mailhost" is refused with exactly one prompt. No connect is tried, the log-on button stays
    // enabled and the title names no account, so the user can carry on by hand.
    QCOMPARE(f.prompts.shown.size(), 1);
    QVERIFY(f.prompts.lastText().contains(
        QStringLiteral("Der Name des POP3-Servers scheint nicht korrekt zu sein.")));
    QVERIFY(f.socket->calls.filter(QStringLiteral("connect")).isEmpty());
    QVERIFY(f.window->button(0)->isEnabled());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Boxfeger"));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
}

// Only a modem that is online gets the question; the Yes and No rows differ only in whether
// "hangup" follows.
void TestForm1CommandLine::hangUpMode_data() {
    QTest::addColumn<bool>("modem");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");

    QTest::newRow("modem up, Yes") << true << true << int(Prompts::Answer::Yes) << true;
    QTest::newRow("modem up, No") << true << true << int(Prompts::Answer::No) << true;
    QTest::newRow("modem, offline") << true << false << int(Prompts::Answer::Yes) << false;
    QTest::newRow("network, no modem") << false << true << int(Prompts::Answer::Yes) << false;
}

void TestForm1CommandLine::hangUpMode() {
    QFETCH(bool, modem);
    QFETCH(bool, connected);
    QFETCH(int, answer);
    QFETCH(bool, asked);

    Form1Fixture f;
    f.internet.modem = modem;
    f.internet.connected = connected;
    f.prompts.answerNext(Prompts::Answer(answer));
    // With "/Auflegen" first, the other arguments never lead to a connect, and the window stays
    // hidden.
    QVERIFY(!f.window->Load({QStringLiteral("/Auflegen"), QStringLiteral("mail.example.org"),
                             QStringLiteral("anna"), QStringLiteral("geheim")}));

    QVERIFY(f.window->session().Record().HangUpRequested);
    QVERIFY(!f.window->isVisible());
    QVERIFY(f.socket->calls.filter(QStringLiteral("connect")).isEmpty());
    // The fake logs its queries in order, modem first and then connection. For the row "modem up,
    // No" the list ends there, with no "hangup".
    QStringList expected{QStringLiteral("modem?"), QStringLiteral("connected?")};
    if (asked && answer == int(Prompts::Answer::Yes))
        expected << QStringLiteral("hangup");
    QCOMPARE(f.internet.calls, expected);
    QCOMPARE(f.prompts.shown.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(f.prompts.shown[0].text,
                 QStringLiteral("Soll die Internetverbindung beendet werden?"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Question);
    }
}

QTEST_MAIN(TestForm1CommandLine)
#include "tst_form1commandline.moc"
