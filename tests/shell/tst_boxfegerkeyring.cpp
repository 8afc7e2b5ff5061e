// The program as built, started as a user starts it on a desktop: a real X server (Xvfb), a
// real unlocked keyring of its own (scripts/with-keyring.sh), keys typed with xdotool. What it
// proves depends on how main() puts the program together (the event dispatcher above all), so
// no part driven by hand could show it.

#include "support/scriptedpop3server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QString Program() {
    return qEnvironmentVariable("BOXFEGER_PROGRAM");
}

// Runs xdotool; its standard output, or nothing when it failed.
std::optional<QByteArray> XdoTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return std::nullopt;
    return tool.readAllStandardOutput();
}

// The first visible window whose title matches; xdotool waits for it to appear.
QByteArray WindowNamed(const QString& pattern) {
    return XdoTool({QStringLiteral("search"), QStringLiteral("--sync"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .value_or(QByteArray())
        .split('\n')
        .value(0);
}

// Keys go to the window that has the focus, as a user's keys do (xdotool's own events for a
// given window are marked synthetic, and Qt ignores them).
bool Keys(const QByteArray& window, const QStringList& keys) {
    return XdoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                    QString::fromLatin1(window)}) &&
           XdoTool(
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} +
               keys);
}

// The titles of every visible window, for a failure's message.
QString VisibleWindows() {
    QStringList titles;
    const QByteArray found = XdoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral(".")})
                                 .value_or(QByteArray());
    for (const QByteArray& id : found.split('\n'))
        if (!id.isEmpty())
            titles << QString::fromUtf8(
                XdoTool({QStringLiteral("getwindowname"), QString::fromLatin1(id)})
                    .value_or(QByteArray())
                    .trimmed());
    return titles.join(QStringLiteral(" / "));
}

// What the keyring holds for the program's account, or nothing.
QString KeyringHolds(const QString& account) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Boxfeger"),
                QStringLiteral("user"), account});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool Type(const QString& text) {
    return XdoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text})
        .has_value();
}

} // namespace

class TestBoxfegerKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordIsKeptForTheNextStart();

private:
    void start(QProcess& process);

    QTemporaryDir config_;
};

void TestBoxfegerKeyring::initTestCase() {
    QVERIFY2(QFile::exists(Program()), qPrintable(Program()));
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "needs an X server: run through xvfb-run");
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "needs a keyring: run through scripts/with-keyring.sh");
    QVERIFY(config_.isValid());
}

// The program's settings go to this test's folder; the event dispatcher is left to main().
void TestBoxfegerKeyring::start(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    env.remove(QStringLiteral("QT_NO_GLIB"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(Program(), QStringList());
}

// Logs on through the dialog, ends, starts again: the dialog offers the password from the
// keyring, and the server receives it.
void TestBoxfegerKeyring::passwordIsKeptForTheNextStart() {
    ScriptedPop3Server server;
    server.greeting().logOn("anna", "Kenn wort").listWalk({});
    server.greeting().logOn("anna", "Kenn wort").listWalk({}).stall(); // the second start
    const QString serverWord = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const auto conversation = [&] {
        return server.received().join(QLatin1Char('|')) + QLatin1Char('#') +
               server.errors().join(QLatin1Char('|')) + QStringLiteral("# windows: ") +
               VisibleWindows();
    };

    QProcess first;
    start(first);
    QVERIFY(first.waitForStarted());
    QByteArray window = WindowNamed(QStringLiteral("^Boxfeger$"));
    QVERIFY(!window.isEmpty());
    QVERIFY(Keys(window, {QStringLiteral("alt+p")}));
    const QByteArray dialog = WindowNamed(QStringLiteral("Anmeldungsdaten"));
    QVERIFY(!dialog.isEmpty());
    QVERIFY(Keys(dialog, {QStringLiteral("ctrl+a")}));
    QVERIFY(Type(serverWord));
    QVERIFY(Keys(dialog, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
    QVERIFY(Type(QStringLiteral("anna")));
    QVERIFY(Keys(dialog, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
    QVERIFY(Type(QStringLiteral("Kenn wort")));
    QVERIFY(Keys(dialog, {QStringLiteral("alt+o")}));
    QTRY_VERIFY2_WITH_TIMEOUT(server.received().contains(QStringLiteral("LIST 1\r\n")),
                              qPrintable(conversation()), 20000);
    // The keyring itself holds the password, asked through libsecret's own tool (QtKeychain
    // files it under "server", the program's name, and "user", the account); then "Ende".
    const QString account = QStringLiteral("pop3://anna@") + serverWord;
    QTRY_COMPARE_WITH_TIMEOUT(KeyringHolds(account), QStringLiteral("Kenn wort"), 10000);
    window = WindowNamed(QStringLiteral("^Boxfeger - "));
    QVERIFY(Keys(window, {QStringLiteral("alt+e")}));
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);

    QProcess second;
    start(second);
    QVERIFY(second.waitForStarted());
    window = WindowNamed(QStringLiteral("^Boxfeger$"));
    QVERIFY(Keys(window, {QStringLiteral("alt+p")}));
    QVERIFY(!WindowNamed(QStringLiteral("Anmeldungsdaten")).isEmpty());
    // The dialog asks the keyring as it opens; the answer fills the password field a moment
    // later, which cannot be seen from outside. OK before it would send an empty password,
    // which the server's script refuses.
    QTest::qWait(2000);
    QVERIFY(Keys(WindowNamed(QStringLiteral("Anmeldungsdaten")), {QStringLiteral("alt+o")}));
    QTRY_VERIFY2_WITH_TIMEOUT(server.isFinished(), qPrintable(conversation()), 20000);
    QCOMPARE(server.errors(), QStringList());
    QCOMPARE(server.connectionCount(), 2);
    second.kill();
    QVERIFY(second.waitForFinished());
}

QTEST_GUILESS_MAIN(TestBoxfegerKeyring)
#include "tst_boxfegerkeyring.moc"
