// Times a whole listing (log-on, LIST n / TOP n 0 for every message, the refused LIST past the
// last one) against a private Dovecot on 127.0.0.1 with a generated mailbox. In every round the
// variants run one after the other, so a busy machine slows them alike:
//   raw      a plain sequential client on POSIX sockets, one command at a time (the baseline)
//   qt       the same sequence through a bare QTcpSocket on the event loop: the least any
//            client on Qt's event loop and socket costs
//   qtwait   the same through a bare QTcpSocket without the event loop, blocking in
//            waitForReadyRead(): the least any client on Qt's socket costs
//   poplib   Python's poplib with the same sequence, where python3 is installed
//   core     the session with its real socket, log and list, no window
//   window   the main window shown, the listing started as the log-on button would
// Each time runs from the connect to the refused LIST (for the window: until that end state is
// drawn); medians over the rounds and their ratios to the raw client are printed (the ratio of the
// medians and the median of each round's ratio), with the processor time the benchmark's own
// process took meanwhile (all its threads, user and system; not Dovecot's, nor the X server's,
// nor Python's).
//
//   listing_bench [messages=10000] [rounds=7] [variants=raw,qt,qtwait,poplib,core,window]
//
// The window needs a display: run it under xvfb-run (scripts/bench.sh does), or leave the
// window out of the variants. The mailbox lives in a temporary directory that goes at the end.

#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "session/tcppop3socket.h"
#include "settings/secretstore.h"
#include "shell/form1.h"
#include "support/fakeinternet.h"
#include "support/fakeshellopener.h"
#include "util/eventdispatcher.h"
#include "util/prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#ifndef BOXFEGER_SOURCE_DIR
#error "BOXFEGER_SOURCE_DIR must name the source tree (for scripts/dovecot-fixture.sh)"
#endif

namespace {

const char* const Mailbox = "anna";
const char* const Password = "geheim";

// --- the raw client -------------------------------------------------------------------------

class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            std::exit(1);
        }
    }
    ~RawClient() { ::close(fd_); }

    void send(const std::string& line) {
        const std::string wire = line + "\r\n";
        if (::write(fd_, wire.data(), wire.size()) != static_cast<ssize_t>(wire.size())) {
            std::perror("write");
            std::exit(1);
        }
    }
    // Reads until the buffer ends with terminator; returns the reply.
    std::string reply(const char* terminator) {
        std::string text;
        const size_t n = std::strlen(terminator);
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) {
                std::fprintf(stderr, "raw client: connection ended\n");
                std::exit(1);
            }
            text.append(chunk, static_cast<size_t>(got));
            if (text.size() >= n && text.compare(text.size() - n, n, terminator) == 0)
                return text;
            // A refused TOP is a single line.
            if (n > 2 && text.rfind("-ERR", 0) == 0 && text.find("\r\n") != std::string::npos)
                return text;
        }
    }

private:
    int fd_ = -1;
};

int RawListing(int port) {
    RawClient c(port);
    c.reply("\r\n");
    c.send(std::string("USER ") + Mailbox);
    c.reply("\r\n");
    c.send(std::string("PASS ") + Password);
    c.reply("\r\n");
    int n = 1;
    for (;; ++n) {
        c.send("LIST " + std::to_string(n));
        if (c.reply("\r\n").rfind("+OK", 0) != 0)
            break;
        c.send("TOP " + std::to_string(n) + " 0");
        c.reply("\r\n.\r\n");
    }
    return n - 1;
}

// --- the least a client on Qt's event loop does ---------------------------------------------

// The same sequence through a QTcpSocket on the event loop, with nothing but the reply's end
// looked for: what any client built on Qt's event loop and socket costs at the least.
int QtListing(int port) {
    QTcpSocket socket;
    QEventLoop loop;
    QByteArray reply;
    int step = 0; // 0 greeting, 1 USER, 2 PASS, 3 LIST, 4 TOP
    int n = 1;
    const auto send = [&](const QByteArray& line) {
        socket.write(line + "\r\n");
        socket.flush();
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        reply += socket.readAll();
        if (!reply.endsWith(step == 4 ? "\r\n.\r\n" : "\r\n"))
            return;
        const bool ok = reply.startsWith("+OK");
        reply.clear();
        switch (step) {
        case 0:
            step = 1;
            send(QByteArray("USER ") + Mailbox);
            break;
        case 1:
            step = 2;
            send(QByteArray("PASS ") + Password);
            break;
        case 2:
        case 4:
            if (step == 4)
                ++n;
            step = 3;
            send("LIST " + QByteArray::number(n));
            break;
        case 3:
            if (!ok) {
                loop.quit();
                return;
            }
            step = 4;
            send("TOP " + QByteArray::number(n) + " 0");
            break;
        }
    });
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    loop.exec();
    return n - 1;
}

// The same again without the event loop: after each command the socket blocks in
// waitForReadyRead() until the reply's end is there.
int QtWaitListing(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(10000))
        return 0;
    QByteArray reply;
    const auto await = [&](const char* end) {
        reply.clear();
        for (;;) {
            reply += socket.readAll();
            // A refused command is a single line, also where a multi-line reply was asked for.
            if (reply.endsWith(end) || (reply.startsWith("-ERR") && reply.endsWith("\r\n")))
                return reply.startsWith("+OK");
            if (!socket.waitForReadyRead(10000))
                return false;
        }
    };
    const auto send = [&](const QByteArray& line) {
        socket.write(line + "\r\n");
        socket.flush();
    };
    await("\r\n");
    send(QByteArray("USER ") + Mailbox);
    await("\r\n");
    send(QByteArray("PASS ") + Password);
    await("\r\n");
    int n = 1;
    for (;; ++n) {
        send("LIST " + QByteArray::number(n));
        if (!await("\r\n"))
            break;
        send("TOP " + QByteArray::number(n) + " 0");
        await("\r\n.\r\n");
    }
    return n - 1;
}

// --- Python's poplib ------------------------------------------------------------------------

const char* const PoplibScript = R"(
import poplib, sys, time
start = time.perf_counter()
p = poplib.POP3('127.0.0.1', int(sys.argv[1]))
p.user(sys.argv[2]); p.pass_(sys.argv[3])
n = 1
while True:
    try:
        p.list(n)
    except poplib.error_proto:
        break
    p.top(n, 0)
    n += 1
print(time.perf_counter() - start, n - 1)
p.close()
)";

bool PythonAvailable() {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import poplib")});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The interpreter's start is not counted: the script times itself.
double PoplibListing(int port, int expected) {
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromUtf8(PoplibScript), QString::number(port),
             QString::fromUtf8(Mailbox), QString::fromUtf8(Password)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "poplib failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (out.size() < 2 || out[1].trimmed().toInt() != expected) {
        std::fprintf(stderr, "poplib listed a different count\n");
        std::exit(1);
    }
    return out[0].toDouble() * 1000.0;
}

// --- the program's own parts ----------------------------------------------------------------

class QuietPrompts : public Prompts {
public:
    Answer show(Icon, const QString& text, Buttons) override {
        std::fprintf(stderr, "message box: %s\n", qPrintable(text));
        return Answer::Ok;
    }
};

class NoSecrets : public SecretStore {
public:
    void readPassword(const QString&, Callback done) override { done({Status::NotFound, {}, {}}); }
    void writePassword(const QString&, const QString&, Callback done) override {
        done({Status::Ok, {}, {}});
    }
    void removePassword(const QString&, Callback done) override { done({Status::Ok, {}, {}}); }
};

Account AccountOf(int port) {
    Account account;
    account.ServerName = QStringLiteral("127.0.0.1");
    account.ServerPort = port;
    account.MailboxName = QString::fromUtf8(Mailbox);
    account.Password = QString::fromUtf8(Password);
    return account;
}

// Runs the event loop until the session has read the whole list; returns the rows.
int AwaitList(Session& session, MessageList& list) {
    QEventLoop loop;
    const auto check = [&] {
        if (session.Record().ListComplete)
            loop.quit();
    };
    const QMetaObject::Connection c = QObject::connect(&session, &Session::displayChanged, check);
    check();
    if (!session.Record().ListComplete)
        loop.exec();
    QObject::disconnect(c);
    return list.Count();
}

double CoreListing(int port, int expected) {
    QuietPrompts prompts;
    FakeInternet internet;
    TcpPop3Socket socket;
    MessageList list;
    ProtocolLog log;
    Session session(socket, list, log, prompts, internet);
    session.SetAccount(AccountOf(port));
    QElapsedTimer t;
    t.start();
    session.ConnectSession();
    const int rows = AwaitList(session, list);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (rows != expected) {
        std::fprintf(stderr, "core listed %d of %d\n", rows, expected);
        std::exit(1);
    }
    session.Shutdown();
    return ms;
}

double WindowListing(int port, int expected) {
    QuietPrompts prompts;
    FakeInternet internet;
    NoSecrets secrets;
    FakeShellOpener opener;
    Form1 window({new TcpPop3Socket, &prompts, &internet, &secrets, &opener});
    window.Load();
    window.show();
    QApplication::processEvents();
    window.session().SetAccount(AccountOf(port));
    QElapsedTimer t;
    t.start();
    window.session().ConnectSession();
    const int rows = AwaitList(window.session(), window.messageList());
    // The end state drawn.
    QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (rows != expected) {
        std::fprintf(stderr, "window listed %d of %d\n", rows, expected);
        std::exit(1);
    }
    window.session().Shutdown();
    return ms;
}

// --- the mailbox ----------------------------------------------------------------------------

QString SourceDir() {
    return QStringLiteral(BOXFEGER_SOURCE_DIR);
}

bool Fixture(const QString& command, const QString& dir) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"),
            {SourceDir() + QStringLiteral("/scripts/dovecot-fixture.sh"), command, dir});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Messages with a few typical header lines and a body of a few dozen lines, owned by the mail
// user Dovecot reads them as.
void FillMaildir(const QString& dir, int messages) {
    const QString maildir = dir + QStringLiteral("/home/anna/Maildir/new/");
    const QStringList owner = QString::fromUtf8([&] {
                                  QFile f(dir + QStringLiteral("/mailuser"));
                                  f.open(QIODevice::ReadOnly);
                                  return f.readAll().trimmed();
                              }())
                                  .split(QLatin1Char(':'));
    for (int i = 1; i <= messages; ++i) {
        std::string text = "Return-Path: <absender" + std::to_string(i % 97) +
                           "@example.org>\nFrom: \"Absender " + std::to_string(i % 97) +
                           "\" <absender" + std::to_string(i % 97) +
                           "@example.org>\nTo: anna@example.org\nSubject: Nachricht " +
                           std::to_string(i) + " zum Angebot " + std::to_string(i % 31) +
                           "\nDate: Mon, " + std::to_string(i % 28 + 1) +
                           " Dec 2026 10:00:00 +0100\nMessage-ID: <bench-" + std::to_string(i) +
                           "@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; "
                           "charset=utf-8\n\n";
        for (int line = 0; line < 20 + i % 40; ++line)
            text += "Zeile " + std::to_string(line) + " des Textes.\n";
        const QString path = maildir + QString::number(1700000000 + i) + QStringLiteral(".bench") +
                             QString::number(i) + QStringLiteral(".boxfeger");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        f.write(text.data(), static_cast<qint64>(text.size()));
        f.close();
        if (owner.size() == 2)
            (void)::chown(QFile::encodeName(path).constData(), owner[0].toUInt(),
                          owner[1].toUInt());
    }
}

// Times one of the bare clients; a client that lists a different count ends the benchmark.
double TimedClient(int (*listing)(int port), int port, int expected, const char* name) {
    QElapsedTimer t;
    t.start();
    const int listed = listing(port);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (listed != expected) {
        std::fprintf(stderr, "%s listed %d of %d\n", name, listed, expected);
        std::exit(1);
    }
    return ms;
}

// Processor time of this process so far, all threads, user and system, in milliseconds.
double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    // The window's settings go to a throw-away place, not the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The event dispatcher the program itself chooses.
    ChooseEventDispatcher();
    QApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QStringList variants = argc > 3
                               ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char(','))
                               : QStringList{QStringLiteral("raw"),    QStringLiteral("qt"),
                                             QStringLiteral("qtwait"), QStringLiteral("poplib"),
                                             QStringLiteral("core"),   QStringLiteral("window")};
    if (!variants.contains(QStringLiteral("raw")))
        variants.prepend(QStringLiteral("raw"));
    if (variants.contains(QStringLiteral("poplib")) && !PythonAvailable()) {
        std::printf("python3 with poplib is not installed: poplib left out\n");
        variants.removeAll(QStringLiteral("poplib"));
    }

    QTemporaryDir box(QStringLiteral("/tmp/bxf-bench-XXXXXX"));
    box.setAutoRemove(true);
    if (!Fixture(QStringLiteral("start"), box.path())) {
        std::fprintf(stderr, "Dovecot did not start\n");
        return 1;
    }
    QFile portFile(box.path() + QStringLiteral("/port"));
    portFile.open(QIODevice::ReadOnly);
    const int port = portFile.readAll().trimmed().toInt();
    FillMaildir(box.path(), messages);
    // Dovecot indexes the new mailbox on the first visit; that visit is not counted.
    const int listed = RawListing(port);
    if (listed != messages) {
        std::fprintf(stderr, "the raw client listed %d of %d messages\n", listed, messages);
        Fixture(QStringLiteral("stop"), box.path());
        return 1;
    }

    std::printf("listing of %d messages, private Dovecot on 127.0.0.1:%d, %d rounds\n", messages,
                port, rounds);
    std::map<QString, std::vector<double>> times;
    std::map<QString, std::vector<double>> cpu;
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d:", round);
        for (const QString& variant : variants) {
            double ms = 0;
            const double cpuBefore = ProcessCpuMs();
            if (variant == QStringLiteral("raw")) {
                ms = TimedClient(RawListing, port, messages, "raw");
            } else if (variant == QStringLiteral("qt")) {
                ms = TimedClient(QtListing, port, messages, "qt");
            } else if (variant == QStringLiteral("qtwait")) {
                ms = TimedClient(QtWaitListing, port, messages, "qtwait");
            } else if (variant == QStringLiteral("poplib")) {
                ms = PoplibListing(port, messages);
            } else if (variant == QStringLiteral("core")) {
                ms = CoreListing(port, messages);
            } else if (variant == QStringLiteral("window")) {
                ms = WindowListing(port, messages);
            } else {
                std::fprintf(stderr, "unknown variant %s\n", qPrintable(variant));
                return 1;
            }
            times[variant].push_back(ms);
            cpu[variant].push_back(ProcessCpuMs() - cpuBefore);
            std::printf("  %s %.0f ms", qPrintable(variant), ms);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    Fixture(QStringLiteral("stop"), box.path());

    // Besides the ratio of the medians, the median of the ratios within each round: the machine
    // changes pace between rounds more than within one.
    const std::vector<double>& rawTimes = times[QStringLiteral("raw")];
    const double raw = Median(rawTimes);
    const double rawCpu = Median(cpu[QStringLiteral("raw")]);
    std::printf("\n%-8s %10s %8s %8s %11s %10s %8s\n", "variant", "median ms", "us/msg", "vs raw",
                "per round", "cpu ms", "vs raw");
    for (const QString& variant : variants) {
        const double m = Median(times[variant]);
        std::vector<double> ratios;
        for (size_t i = 0; i < rawTimes.size(); ++i)
            ratios.push_back(times[variant][i] / rawTimes[i]);
        std::printf("%-8s %10.1f %8.1f %8.3f %11.3f", qPrintable(variant), m, m * 1000.0 / messages,
                    m / raw, Median(ratios));
        // Python's poplib runs in a process of its own: no processor time of ours to show.
        if (variant == QStringLiteral("poplib")) {
            std::printf(" %10s %8s\n", "-", "-");
        } else {
            const double c = Median(cpu[variant]);
            std::printf(" %10.1f %8.3f\n", c, c / rawCpu);
        }
    }
    return 0;
}
