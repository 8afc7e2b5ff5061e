// The session against servers that send too much, too slowly or out of turn, over real TCP on
// loopback. Each case states the bound it proves: the log's length, the memory kept (resident
// size from /proc), the ticks until the time-out, and the event loop answering throughout.
// Time-outs are driven by calling Tick(), never by the clock.

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/replytimeout.h"
#include "session/session.h"
#include "session/stepmachine.h"
#include "session/tcppop3socket.h"
#include "support/eventwait.h"
#include "support/sessionrig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

// AddressSanitizer, as GCC (__SANITIZE_ADDRESS__) and clang (__has_feature) announce it.
#if defined(__SANITIZE_ADDRESS__)
#define BOXFEGER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOXFEGER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef BOXFEGER_ADDRESS_SANITIZER
#define BOXFEGER_ADDRESS_SANITIZER 0
#endif

namespace {

const QString loopback = QStringLiteral("127.0.0.1");
const QString timeOutText =
    QStringLiteral("Keine Antwort seit 2 Minute(n). Die Verbindung wird daher abgebrochen.");
// The log never holds more than its limit and one notice.
const int logBound = ProtocolLog::LogLimit + 64;

// Resident memory of this process in KiB.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A POP3 server for one connection that answers each line the client sends through answer(),
// and can stream generated data for as long as the generator gives some, paced by what the
// socket has written.
class HostileServer : public QObject {
public:
    using Answer = std::function<void(HostileServer& server, const QByteArray& line)>;

    explicit HostileServer(Answer answer)
        : answer_(std::move(answer)) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            client_ = server_.nextPendingConnection();
            connect(client_, &QTcpSocket::readyRead, this, [this] {
                buffer_ += client_->readAll();
                qsizetype end;
                while ((end = buffer_.indexOf("\r\n")) >= 0) {
                    const QByteArray line = buffer_.left(end + 2);
                    buffer_.remove(0, end + 2);
                    answer_(*this, line);
                }
            });
            connect(client_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
            connect(client_, &QTcpSocket::disconnected, this, [this] { closed = true; });
            client_->write("+OK ready\r\n");
        });
    }

    quint16 port() const { return server_.serverPort(); }
    void send(const QByteArray& data) { client_->write(data); }
    // Streams the generator's pieces until it gives an empty one.
    void stream(std::function<QByteArray()> generator) {
        generator_ = std::move(generator);
        pump();
    }

    bool closed = false;
    qint64 streamed = 0;

private:
    void pump() {
        while (generator_ && client_ && client_->state() == QAbstractSocket::ConnectedState &&
               client_->bytesToWrite() < 256 * 1024) {
            const QByteArray piece = generator_();
            if (piece.isEmpty()) {
                generator_ = nullptr;
                return;
            }
            streamed += piece.size();
            client_->write(piece);
        }
    }

    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    QByteArray buffer_;
    Answer answer_;
    std::function<QByteArray()> generator_;
};

// Answers the log-on (CAPA refused) and a walk over count messages (LIST and TOP with a small
// header).
void ordinary(HostileServer& server, const QByteArray& line, int count = 1) {
    if (line.startsWith("CAPA")) {
        server.send("-ERR Unknown command.\r\n");
    } else if (line.startsWith("USER") || line.startsWith("PASS")) {
        server.send("+OK\r\n");
    } else if (line.startsWith("LIST ")) {
        const int n = line.mid(5).trimmed().toInt();
        server.send(n <= count ? "+OK " + QByteArray::number(n) + " 100\r\n" : "-ERR no\r\n");
    } else if (line.startsWith("TOP ")) {
        server.send("+OK\r\nSubject: Hallo\r\n\r\n.\r\n");
    }
}

using Rig = BasicSessionRig<TcpPop3Socket>;

// Measures how long the event loop goes without turning: a timer every 10 ms notes the
// longest gap between its runs.
struct LoopWatch {
    LoopWatch() {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout,
                         [this] { longestGapMs = std::max(longestGapMs, clock.restart()); });
        timer.start(10);
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longestGapMs = 0;
};

} // namespace

class TestSessionHostile : public QObject {
    Q_OBJECT

private slots:
    void hugeReplyEndsTheSession();
    void trickleMeetsTheReplyLimit_data();
    void trickleMeetsTheReplyLimit();
    void endlessListingMeetsTheListLimit();
    void dataAfterAPreviewIsNotKept();
    void hugeHeaderLineIsShownShortened();
    void strayLines_data();
    void strayLines();
    void lostQuitReplyWarnsOfDeletions();
};

// Bound: a 50 MB header reply ends the session at MaxReplyLength with a message, the log stays
// at its limit, memory afterwards within a few MB of before, the loop never stalls for long.
void TestSessionHostile::hugeReplyEndsTheSession() {
    const QByteArray line = "X-Fuell: " + QByteArray(990, 'f') + "\r\n";
    qint64 left = 50 * 1024 * 1024;
    HostileServer server([&](HostileServer& s, const QByteArray& l) {
        if (l.startsWith("TOP ")) {
            s.send("+OK\r\n");
            s.stream([&]() -> QByteArray {
                if (left <= 0)
                    return {};
                left -= 64 * line.size();
                return line.repeated(64);
            });
        } else {
            ordinary(s, l);
        }
    });
    const qint64 before = residentKiB();
    Rig rig(loopback, server.port());
    LoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    rig.session.ConnectSession();
    QVERIFY(WaitUntil([&] { return !rig.prompts.shown.isEmpty(); }, 30000));
    qInfo() << "abort after" << clock.elapsed() << "ms, streamed" << server.streamed
            << "bytes, longest loop gap" << watch.longestGapMs << "ms";
    QCOMPARE(rig.prompts.lastText(), QStringLiteral("Die Antwort des Servers ist länger als 16 "
                                                    "MB. Die Verbindung wird daher abgebrochen."));
    QVERIFY(server.streamed < 40 * 1024 * 1024);
    QVERIFY(rig.log.text().size() <= logBound);
    QVERIFY(rig.session.Record().ReplyBuffer.isEmpty());
    QVERIFY(watch.longestGapMs < 2000);
    QVERIFY(WaitUntil([&] { return server.closed; }));
    const qint64 after = residentKiB();
    qInfo() << "resident before" << before << "KiB, after" << after << "KiB";
#if !BOXFEGER_ADDRESS_SANITIZER
    // (AddressSanitizer keeps freed memory in quarantine, so there the figure says nothing.)
    QVERIFY(after - before < 20 * 1024);
#endif
}

void TestSessionHostile::trickleMeetsTheReplyLimit_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("piece");
    QTest::newRow("LIST line without end")
        << QByteArray("LIST 1") << QByteArray("+OK 1 ") << QByteArray("9");
    QTest::newRow("never-ending header")
        << QByteArray("TOP 1 0") << QByteArray("+OK\r\n") << QByteArray("X-Ohne-Ende: ja\r\n");
}

// Bound: every piece restarts the wait, yet the whole reply ends at its bound, counted by the
// clock from its command, with a message that names the reply as incomplete, not as missing.
// Pieces come every 100 ms, far quicker than the one-second tick: the session itself sees the
// bound pass.
void TestSessionHostile::trickleMeetsTheReplyLimit() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, piece);
    constexpr int boundMs = 1500;
    bool trickling = false;
    QElapsedTimer sinceCommand;
    HostileServer server([&](HostileServer& s, const QByteArray& l) {
        if (l.startsWith(command)) {
            sinceCommand.start();
            s.send(start);
            trickling = true;
        } else {
            ordinary(s, l);
        }
    });
    Rig rig(loopback, server.port());
    rig.session.SetReplyBound(std::chrono::milliseconds(boundMs));
    rig.session.ConnectSession();
    QVERIFY(WaitUntil([&] { return trickling; }));
    while (rig.prompts.shown.isEmpty() && sinceCommand.elapsed() < boundMs + 3000) {
        server.send(piece);
        QTest::qWait(100);
    }
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Die Antwort des Servers war nach 1 Sekunde noch nicht vollständig. "
                            "Die Verbindung wird daher abgebrochen."));
    // The command left a moment before the server saw it.
    QVERIFY2(sinceCommand.elapsed() >= boundMs - 250 && sinceCommand.elapsed() < boundMs + 1000,
             qPrintable(QString::number(sinceCommand.elapsed())));
    QVERIFY(!rig.session.ConnectionOpen());
    QVERIFY(rig.log.text().size() <= logBound);
}

// Bound: a server that answers every LIST with "+OK" ends at the list limit.
void TestSessionHostile::endlessListingMeetsTheListLimit() {
    HostileServer server([](HostileServer& s, const QByteArray& l) { ordinary(s, l, 1 << 30); });
    Rig rig(loopback, server.port());
    rig.session.SetListLimit(300);
    rig.session.ConnectSession();
    QVERIFY(WaitUntil([&] { return !rig.prompts.shown.isEmpty(); }, 30000));
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Der Server meldet mehr als 300 Nachrichten. So viele hat kein echtes "
                            "Postfach; das Einlesen wird daher abgebrochen."));
    QCOMPARE(rig.list.Count(), 300);
    QVERIFY(!rig.session.ConnectionOpen());
    QVERIFY(rig.log.text().size() <= logBound);
}

// Bound: 30 MB sent after a finished preview are logged (within the log's limit) and dropped;
// memory stays within a few MB and the session stays usable.
void TestSessionHostile::dataAfterAPreviewIsNotKept() {
    qint64 left = 30 * 1024 * 1024;
    HostileServer server([&](HostileServer& s, const QByteArray& l) {
        if (l.startsWith("TOP 1 200")) {
            s.send("+OK\r\nSubject: Hallo\r\n\r\nText\r\n.\r\n");
            s.stream([&]() -> QByteArray {
                if (left <= 0)
                    return left-- == 0 ? QByteArray("ENDE") : QByteArray();
                left -= 65536;
                return QByteArray(65536, 'z');
            });
        } else {
            ordinary(s, l);
        }
    });
    Rig rig(loopback, server.port());
    QSignalSpy shown(&rig.session, &Session::previewReady);
    rig.session.ConnectSession();
    QVERIFY(WaitUntil([&] { return rig.session.Record().ListComplete; }));
    const qint64 before = residentKiB();
    LoopWatch watch;
    rig.session.RequestPreview(QStringLiteral("1"));
    QVERIFY(WaitUntil([&] { return rig.log.text().endsWith(QStringLiteral("ENDE")); }, 30000));
    const qint64 after = residentKiB();
    qInfo() << "resident before" << before << "KiB, after" << after << "KiB, longest loop gap"
            << watch.longestGapMs << "ms";
    QCOMPARE(shown.size(), 1);
    QVERIFY(rig.prompts.shown.isEmpty());
    QVERIFY(rig.session.ConnectionOpen());
    QVERIFY(rig.session.Record().ReplyBuffer.isEmpty());
    QVERIFY(rig.log.text().size() <= logBound);
    QVERIFY(after - before < 20 * 1024);
    QVERIFY(watch.longestGapMs < 2000);
}

// Bound: a 5 MB Subject is kept whole, its cell shows DisplayLength characters and "…".
void TestSessionHostile::hugeHeaderLineIsShownShortened() {
    const QByteArray subject(5 * 1024 * 1024, 's');
    HostileServer server([&](HostileServer& s, const QByteArray& l) {
        if (l.startsWith("TOP "))
            s.send("+OK\r\nSubject: " + subject + "\r\n\r\n.\r\n");
        else
            ordinary(s, l);
    });
    Rig rig(loopback, server.port());
    rig.session.ConnectSession();
    QVERIFY(WaitUntil([&] { return rig.session.Record().ListComplete; }, 30000));
    QVERIFY(rig.prompts.shown.isEmpty());
    rig.list.ShowPendingRows();
    QCOMPARE(rig.list.SubItem(1, 3).size(), subject.size());
    const QString cell = rig.list.data(rig.list.index(0, 3), Qt::DisplayRole).toString();
    QCOMPARE(cell, QString(MessageList::DisplayLength, QLatin1Char('s')) + QChar(0x2026));
    QVERIFY(rig.log.text().size() <= logBound);
}

// Logs on through a FakeSocket and reads message 1 with the given replies to LIST 1 and TOP 1 0.
static void logOnFake(SessionRig& rig) {
    rig.session.ConnectSession();
    rig.socket.open = true;
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    rig.socket.inject(QStringLiteral("-ERR\r\n")); // CAPA
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
}

void TestSessionHostile::strayLines_data() {
    QTest::addColumn<QStringList>("replies"); // to LIST 1, TOP 1 0, LIST 2, then while resting
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("lastSent");
    const QString top = QStringLiteral("+OK\r\nSubject: echt\r\n\r\n.\r\n");
    const QString end = QStringLiteral("-ERR no\r\n");
    const QString row = QStringLiteral("1|||echt||100||00000001|00000064|");
    QTest::newRow("well-formed") << QStringList{QStringLiteral("+OK 1 100\r\n"), top, end} << row
                                 << "LIST 2\r\n";
    QTest::newRow("second line after LIST reply")
        << QStringList{QStringLiteral("+OK 1 100\r\n+OK 1 999999\r\n"), top, end} << row
        << "LIST 2\r\n";
    QTest::newRow("line after the dot line in the same data")
        << QStringList{QStringLiteral("+OK 1 100\r\n"), top + QStringLiteral("+OK 7 7\r\n"), end}
        << row << "LIST 2\r\n";
    QTest::newRow("Subject in the body of TOP n 0")
        << QStringList{QStringLiteral("+OK 1 100\r\n"),
                       QStringLiteral("+OK\r\nSubject: echt\r\n\r\nSubject: falsch\r\n.\r\n"), end}
        << row << "LIST 2\r\n";
    QTest::newRow("+OK line while resting")
        << QStringList{QStringLiteral("+OK 1 100\r\n"), top, end, QStringLiteral("+OK 2 5\r\n")}
        << row << "LIST 2\r\n";
    QTest::newRow("endless line while resting")
        << QStringList{QStringLiteral("+OK 1 100\r\n"), top, end,
                       QString(3 * StepMachine::MaxLineLength, QLatin1Char('+'))}
        << row << "LIST 2\r\n";
}

// A line that fits no awaited reply adds no row, takes no size or field and sends nothing.
void TestSessionHostile::strayLines() {
    QFETCH(QStringList, replies);
    QFETCH(QString, rows);
    QFETCH(QString, lastSent);
    SessionRig rig;
    logOnFake(rig);
    for (const QString& reply : replies)
        rig.socket.inject(reply);
    QCOMPARE(rig.rows().join(QLatin1Char('\n')), rows);
    QCOMPARE(rig.lastSent(), lastSent);
    QVERIFY(rig.prompts.shown.isEmpty());
    QVERIFY(rig.session.Record().ListComplete);
    QVERIFY(!rig.session.ReplyAwaited());
}

// The server may have carried out the deletions on QUIT before the connection broke.
void TestSessionHostile::lostQuitReplyWarnsOfDeletions() {
    SessionRig rig;
    logOnFake(rig);
    rig.socket.inject(QStringLiteral("+OK 1 100\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n.\r\n"));
    rig.socket.inject(QStringLiteral("-ERR no\r\n"));
    rig.list.SetChecked(1, true);
    rig.session.DeleteMarked();
    rig.socket.inject(QStringLiteral("+OK\r\n")); // NOOP
    QCOMPARE(rig.lastSent(), QStringLiteral("DELE 1\r\n"));
    rig.socket.inject(QStringLiteral("+OK\r\n"));
    QCOMPARE(rig.lastSent(), QStringLiteral("QUIT\r\n"));
    rig.socket.dropConnection();
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine Antwort "
                            "vollständig war.\rDer Server hat die Löschungen möglicherweise schon "
                            "ausgeführt. Eine neue Anmeldung zeigt das Postfach, wie es jetzt "
                            "ist."));
}

QTEST_GUILESS_MAIN(TestSessionHostile)
#include "tst_sessionhostile.moc"
