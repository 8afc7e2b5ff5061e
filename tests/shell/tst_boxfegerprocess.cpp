#include "support/scriptedpop3server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// The program as built, started as a user starts it; its settings stay in this test's folder.
QString Program() {
    return qEnvironmentVariable("BOXFEGER_PROGRAM");
}

void PrepareEnvironment(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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

} // namespace

class TestBoxfegerProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(Program()), qPrintable(Program())); }

    void passwordLeavesTheProcessList();
    void hangUpModeEndsWithoutWindow();
};

void TestBoxfegerProcess::passwordLeavesTheProcessList() {
    const QByteArray password = "S3cr3t-Pw";
    ScriptedPop3Server server;
    server.greeting().logOn("anna", password).listWalk({}).stall();

    QProcess process;
    PrepareEnvironment(process);
    const QString serverWord = QStringLiteral("127.0.0.1:%1").arg(server.port());
    process.start(Program(), {serverWord, QStringLiteral("anna"), QString::fromLatin1(password)});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();

    QTRY_VERIFY_WITH_TIMEOUT(
        !CommandLineOf(pid).isEmpty() && !CommandLineOf(pid).contains(password), 10000);
    // The program logged on with the password all the same.
    QTRY_VERIFY2_WITH_TIMEOUT(server.isFinished(),
                              qPrintable(server.received().join(QLatin1Char('|')) +
                                         QLatin1Char('#') + server.errors().join(QLatin1Char('|')) +
                                         QLatin1Char('#') + process.readAllStandardError()),
                              20000);
    QCOMPARE(server.errors(), QStringList());
    const QByteArray shown = CommandLineOf(pid);
    QVERIFY(shown.contains(serverWord.toLatin1()));
    QVERIFY(shown.contains(QByteArray("anna\0", 5)));
    QVERIFY(!shown.contains(password));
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
