#include "support/scriptedpop3server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The program as built, started as a user starts it; its settings stay in this test's folder.
QString Program() {
    return qEnvironmentVariable("BOXFEGER_PROGRAM");
}

void PrepareEnvironment(QProcess& process,
                        const QProcessEnvironment& extra = QProcessEnvironment()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No keyring is started for a test run.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/bus"));
    process.setProcessEnvironment(env);
}

// The process's argument memory as the process list reads it.
QByteArray CommandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A system bus that takes connections and never says a word: a program asking NetworkManager
// there waits, long enough to be looked at.
class SilentBus {
public:
    SilentBus() {
        server_.listen(dir_.filePath(QStringLiteral("bus")));
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
            while (QLocalSocket* client = server_.nextPendingConnection())
                client->setParent(&server_);
        });
    }
    QString address() const { return QStringLiteral("unix:path=") + server_.fullServerName(); }

private:
    QTemporaryDir dir_;
    QLocalServer server_;
};

} // namespace

class TestBoxfegerProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(Program()), qPrintable(Program())); }

    void onlyTheFirstWordStaysInTheProcessList_data();
    void onlyTheFirstWordStaysInTheProcessList();
    void hangUpModeEndsWithoutWindow();
};

void TestBoxfegerProcess::onlyTheFirstWordStaysInTheProcessList_data() {
    QTest::addColumn<QList<QByteArray>>("arguments"); // "PORT" stands for the server's port
    QTest::addColumn<QByteArray>("user");             // the log-on expected, if any
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("silentBus");
    // A password cannot hold a blank: its second half is an ignored fourth word, which goes
    // from the process list all the same.
    QTest::newRow("log-on, password with a blank")
        << QList<QByteArray>{"127.0.0.1:PORT", "anna", "Gehe im"} << QByteArray("anna")
        << QByteArray("Gehe") << false;
    // Qt's own options among the words are the user's words, not Qt's.
    QTest::newRow("mailbox named like an option of Qt")
        << QList<QByteArray>{"127.0.0.1:PORT", "-platform", "geheim"} << QByteArray("-platform")
        << QByteArray("geheim") << false;
    // The error box stays open, so the process can be looked at.
    QTest::newRow("too few words")
        << QList<QByteArray>{"127.0.0.1:PORT", "geheim"} << QByteArray() << QByteArray() << false;
    QTest::newRow("server without a dot") << QList<QByteArray>{"localhost", "anna", "geheim"}
                                          << QByteArray() << QByteArray() << false;
    QTest::newRow("line break in the mailbox")
        << QList<QByteArray>{"127.0.0.1:PORT", "anna\rUSER x", "geheim"} << QByteArray()
        << QByteArray() << false;
    // Hang-up mode asks NetworkManager on a bus that does not answer.
    QTest::newRow("hang-up mode") << QList<QByteArray>{"/auflegen", "127.0.0.1:PORT", "anna",
                                                       "geheim"}
                                  << QByteArray() << QByteArray() << true;
}

void TestBoxfegerProcess::onlyTheFirstWordStaysInTheProcessList() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(bool, silentBus);
    const bool logsOn = !user.isEmpty();
    ScriptedPop3Server server;
    QStringList words;
    for (QByteArray& argument : arguments) {
        argument.replace("PORT", QByteArray::number(server.port()));
        words << QString::fromLocal8Bit(argument);
    }
    if (logsOn)
        server.greeting().logOn(user, password).listWalk({}).stall();
    SilentBus bus;
    QProcessEnvironment extra;
    if (silentBus)
        extra.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());

    QProcess process;
    PrepareEnvironment(process, extra);
    process.start(Program(), words);
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();

    // The program's path and the first word, then nothing but zero bytes.
    QByteArray expected = QFile::encodeName(Program()) + '\0' + arguments[0] + '\0';
    for (qsizetype i = 1; i < arguments.size(); ++i)
        expected += QByteArray(arguments[i].size() + 1, '\0');
    QTRY_COMPARE_WITH_TIMEOUT(CommandLineOf(pid), expected, 10000);
    if (logsOn) {
        // The program logged on with the words all the same.
        QTRY_VERIFY2_WITH_TIMEOUT(server.isFinished(),
                                  qPrintable(server.received().join(QLatin1Char('|')) +
                                             QLatin1Char('#') +
                                             server.errors().join(QLatin1Char('|')) +
                                             QLatin1Char('#') + process.readAllStandardError()),
                                  20000);
        QCOMPARE(server.errors(), QStringList());
    }
    QCOMPARE(CommandLineOf(pid), expected);
    QCOMPARE(process.state(), QProcess::Running);

    process.kill();
    QVERIFY(process.waitForFinished());
}

// Without a dial-up line there is nothing to ask: the program ends at once, successfully.
void TestBoxfegerProcess::hangUpModeEndsWithoutWindow() {
    for (const QString& word : {QStringLiteral("/auflegen"), QStringLiteral("/HANGUP")}) {
        QProcess process;
        PrepareEnvironment(process);
        QElapsedTimer clock;
        clock.start();
        process.start(Program(), {word});
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
}

QTEST_GUILESS_MAIN(TestBoxfegerProcess)
#include "tst_boxfegerprocess.moc"
