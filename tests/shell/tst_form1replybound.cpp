#include "session/session.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"
#include "util/eventdispatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <chrono>

// A reply that keeps coming in small pieces, through the main window as the program runs it:
// its own one-second timer on the program's event dispatcher, not ticks called by hand.
class TestForm1ReplyBound : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void tricklingReplyEndsAtItsBound_data();
    void tricklingReplyEndsAtItsBound();
};

void TestForm1ReplyBound::tricklingReplyEndsAtItsBound_data() {
    QTest::addColumn<int>("pieceEveryMs");
    QTest::addColumn<int>("boundMs");
    // Quicker than the tick, about as slow as it, and far slower, yet within the per-piece
    // wait of two minutes.
    QTest::newRow("piece every 0.3 s") << 300 << 3000;
    QTest::newRow("piece every 1.5 s") << 1500 << 5000;
    QTest::newRow("piece every 20 s") << 20000 << 30000;
}

void TestForm1ReplyBound::tricklingReplyEndsAtItsBound() {
    QFETCH(int, pieceEveryMs);
    QFETCH(int, boundMs);
    Form1Fixture f;
    QVERIFY(f.window->Load());
    Session& session = f.window->session();
    session.SetReplyBound(std::chrono::milliseconds(boundMs));
    session.SetAccount(
        {QStringLiteral("pop.example.org"), 110, QStringLiteral("anna"), QStringLiteral("geheim")});
    session.ConnectSession();
    f.socket->inject(QStringLiteral("+OK\r\n"));
    f.socket->inject(QStringLiteral("-ERR\r\n")); // CAPA
    f.socket->inject(QStringLiteral("+OK\r\n"));
    // Started just before the command goes out, so no bound can seem to end early here.
    QElapsedTimer sinceCommand;
    sinceCommand.start();
    f.socket->inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(f.socket->sent.value(3), QStringLiteral("LIST 1\r\n"));

    // A LIST line that never ends.
    f.socket->inject(QStringLiteral("+OK 1 "));
    QTimer pieces;
    pieces.setTimerType(Qt::PreciseTimer);
    connect(&pieces, &QTimer::timeout, this, [&] { f.socket->inject(QStringLiteral("9")); });
    pieces.start(pieceEveryMs);
    QTRY_VERIFY_WITH_TIMEOUT(!f.prompts.shown.isEmpty(), boundMs + 5000);
    const qint64 ended = sinceCommand.elapsed();
    pieces.stop();

    QVERIFY2(f.prompts.lastText().startsWith(QStringLiteral("Die Antwort des Servers war nach ")) &&
                 f.prompts.lastText().endsWith(
                     QStringLiteral(" noch nicht vollständig. Die Verbindung wird daher "
                                    "abgebrochen.")),
             qPrintable(f.prompts.lastText()));
    QVERIFY2(ended >= boundMs && ended < boundMs + 1000, qPrintable(QString::number(ended)));
    QVERIFY(!session.ConnectionOpen());
}

// The window's timer runs under the event dispatcher the program itself runs on.
int main(int argc, char* argv[]) {
    ChooseEventDispatcher();
    QApplication app(argc, argv);
    TestForm1ReplyBound test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_form1replybound.moc"
