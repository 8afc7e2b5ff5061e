// Times a whole listing (log-on, LIST n / TOP n 0 for every message, the refused LIST past the
// last one) against a private Dovecot on 127.0.0.1 with a generated mailbox. In every round the
// variants run one after the other, so a busy machine slows them alike:
//   raw      a plain sequential client on POSIX sockets, one command at a time (the baseline)
//   rawpipe  the same on POSIX sockets, pipelined: STAT, then LIST n / TOP n 0 sent ahead of their
//            replies with up to PipelineWindow commands in flight (the least a pipelining client
//            costs)
//   qt       the same sequence through a bare QTcpSocket on the event loop: the least any
//            client on Qt's event loop and socket costs
//   qtwait   the same through a bare QTcpSocket without the event loop, blocking in
//            waitForReadyRead(): the least any client on Qt's socket costs
//   poplib   Python's poplib with the same sequence, where python3 is installed
//   core     the session with its real socket, log and list, no window (on Dovecot, which
//            announces UIDL: STAT, UIDL and LIST sent together, then TOP n 0 for every message)
//   window   the main window shown, the listing started as the log-on button would
//   relist   the core's second log-on to the same account, timed alone: its headers are known by
//            their unique ids, so it sends STAT, UIDL and LIST and no TOP
//   rawall   the protocol's floor: on POSIX sockets without Nagle's delay, knowing the count,
//            writes USER, PASS, STAT, UIDL, LIST and TOP n 0 for every message (what the program
//            asks of a server with unique ids) in one go right after the connect, and reads and
//            checks every reply: one round trip plus the transfer
//   start    the program itself (the build's boxfeger) started as a process with the command
//            line "127.0.0.1:PORT anna geheim", so that it logs on at once: from the process
//            start until the relay has passed the listing's last reply on to it; then killed
//   preview  the main window shown with the list read (not timed), the preview of the last
//            message asked for: until the preview window shows its text, drawn
//   rawtop   the raw client, logged on (not timed), asking TOP n 200 of the same message
// Either preview variant makes the last message of the mailbox a 5 MB message in three parts
// whose body has fewer than 200 lines (see BigMultipart()), so the preview fetches all of it.
// Each time runs from the connect to the refused LIST (for the window: until that end state is
// drawn); medians over the rounds and their ratios to the raw client are printed (the ratio of the
// medians and the median of each round's ratio) and to the pipelined one, with the processor time
// the benchmark's own process took meanwhile (all its threads but the relay's, user and system;
// not Dovecot's, nor the X server's, nor Python's). Then the ratio to the floor (rawall for a
// listing, rawtop for the preview) and, where a relay watched the connection, the time from the
// USER line passing the relay to the end ("USER ms"), its ratio to the floor's, and the time from
// the start to the USER line ("to USER").
//
//   listing_bench [messages=10000] [rounds=7] [variants=raw,qt,qtwait,poplib,core,window] [rtt=0]
//   listing_bench ... --rtt=N
//
// With a round-trip time N > 0 (milliseconds) every variant talks to Dovecot through a relay in
// the benchmark's own thread that holds each piece of data for N/2 ms in each direction, so that a
// command and its reply pay one whole round trip, as over a slow link (this kernel has no netem).
// The raw and pipelined clients always run. With the start variant there is a relay also at
// 0 ms, which then passes everything on at once.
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
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef BOXFEGER_PROGRAM
#error "BOXFEGER_PROGRAM must name the program's binary (for the start variant)"
#endif
#ifndef BOXFEGER_SOURCE_DIR
#error "BOXFEGER_SOURCE_DIR must name the source tree (for scripts/dovecot-fixture.sh)"
#endif

namespace {

const char* const Mailbox = "anna";
const char* const Password = "geheim";

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The run being timed: when it began and ended, where the relay's times are set against them.
Clock::time_point RunBegin;
Clock::time_point RunEnd;

void BeginRun() {
    RunBegin = Clock::now();
}

// Ends the run now; its milliseconds.
double EndRun() {
    RunEnd = Clock::now();
    return Ms(RunEnd - RunBegin);
}

// Commands the pipelined client keeps in flight at most; it sends the next batch once half of
// them are answered. Dovecot answers a LIST or TOP 0 in some 25 microseconds, so at 40 ms round
// trip a window of 2,048 is about what keeps it busy (512: 1.7 times as long for 2,000
// messages, 128: nearly eight times). The commands are a dozen bytes each: 24 KB in flight at most.
constexpr size_t PipelineWindow = 2048;

void SetNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A blocking TCP connection to 127.0.0.1:port with Nagle's delay off; ends the benchmark on
// failure.
int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    SetNoDelay(fd);
    return fd;
}

// --- the delaying relay ---------------------------------------------------------------------

// Listens on 127.0.0.1 and joins every connection it accepts to a fresh connection to Dovecot.
// Whatever one side sends reaches the other after half the round-trip time, piece by piece as it
// was read, in its order; nothing waits longer than that (no Nagle's delay on any of the four
// sockets). One thread with a poll loop serves all connections.
class DelayRelay {
public:
    DelayRelay(int targetPort, int rttMs)
        : target_(targetPort)
        , half_(std::chrono::microseconds(rttMs * 500)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(listener_, 16) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length)) {
            std::perror("relay");
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
            std::perror("relay pipe");
            std::exit(1);
        }
        thread_ = std::thread([this] { run(); });
        ::pthread_getcpuclockid(thread_.native_handle(), &cpuClock_);
        // Where allowed (as root), the relay wakes ahead of the build jobs and the like that
        // share the machine, so the pieces go out when due; its work is tiny.
        sched_param priority{};
        priority.sched_priority = 1;
        realTime_ = ::pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &priority) == 0;
    }
    ~DelayRelay() {
        stop();
        for (Link& link : links_) {
            ::close(link.client);
            ::close(link.server);
        }
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // Ends the relay's thread; the connections it still holds stay open until the relay goes.
    void stop() {
        if (!thread_.joinable())
            return;
        stop_ = true;
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
    }

    int port() const { return port_; }
    // Whether the relay's thread runs at real-time priority.
    bool realTime() const { return realTime_; }
    // How much later than due the pieces went out on average, in microseconds: the relay's own
    // delay on top of the round trip (the thread's wake-up on a busy machine). After stop().
    double lateUs() const { return pieces_ ? lateUs_ / double(pieces_) : 0.0; }
    long pieces() const { return pieces_; }

    // What the relay saw of the conversation it watches: when the client's USER line reached
    // it, and when the last byte of the reply that ends the listing went on to the client.
    struct Watch {
        std::optional<Clock::time_point> user;
        std::optional<Clock::time_point> end;
    };
    // Watches the next connection the relay accepts: the listing ends with the reply to any of
    // endCommands (as the client writes them, without CR LF).
    void watchNext(std::set<std::string> endCommands) {
        const std::lock_guard lock(watchMutex_);
        endCommands_ = std::move(endCommands);
        watch_ = {};
        watchArmed_ = true;
    }
    Watch watched() const {
        const std::lock_guard lock(watchMutex_);
        return watch_;
    }
    // Waits until the watched listing has ended, at most until deadline; false if it did not.
    bool awaitEnd(Clock::time_point deadline) {
        std::unique_lock lock(watchMutex_);
        return watchEnded_.wait_until(lock, deadline, [this] { return watch_.end.has_value(); });
    }
    // Processor time of the relay's thread so far, in milliseconds.
    double cpuMs() const {
        timespec t{};
        ::clock_gettime(cpuClock_, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

private:
    struct Piece {
        Clock::time_point due;
        std::string data;
        size_t sent = 0;
    };
    // One direction of a joined pair: what was read from `from` and waits to go to `to`.
    struct Flow {
        int from = -1;
        int to = -1;
        std::deque<Piece> pieces;
        bool ended = false;   // `from` sent its end
        bool shut = false;    // the end passed on to `to`
        bool blocked = false; // `to` took no more; waits for POLLOUT
    };
    // Follows a watched conversation: the commands the client sent whose replies are still to
    // come (the greeting first, as an empty command), and the reply on its way to the client.
    // Of a line only its start and whether it ended are kept: a reply line may be 100 KB long.
    struct Conversation {
        std::deque<std::string> awaited{std::string()};
        std::string command; // the line the client is writing
        std::string line;    // the start of the reply line on its way to the client
        size_t lineLength = 0;
        bool inBody = false; // within a multi-line reply, before its final dot line
    };
    struct Link {
        int client = -1;
        int server = -1;
        Flow up;   // client to Dovecot
        Flow down; // Dovecot to client
        std::unique_ptr<Conversation> watched;
    };

    void run() {
        std::vector<pollfd> fds;
        while (!stop_) {
            fds.clear();
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listener_, POLLIN, 0});
            Clock::time_point next = Clock::time_point::max();
            for (Link& link : links_) {
                short client = 0;
                short server = 0;
                if (!link.up.ended)
                    client |= POLLIN;
                if (!link.down.ended)
                    server |= POLLIN;
                if (link.up.blocked)
                    server |= POLLOUT;
                if (link.down.blocked)
                    client |= POLLOUT;
                // A socket with nothing to wait for is left out: poll would report its hang-up
                // over and over.
                fds.push_back({client ? link.client : -1, client, 0});
                fds.push_back({server ? link.server : -1, server, 0});
                for (const Flow* flow : {&link.up, &link.down})
                    if (!flow->blocked && !flow->pieces.empty())
                        next = std::min(next, flow->pieces.front().due);
            }
            timespec timeout{};
            timespec* wait = nullptr;
            if (next != Clock::time_point::max()) {
                const auto ns = std::max<Clock::duration::rep>(
                    0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now())
                           .count());
                timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
                timeout.tv_nsec = static_cast<long>(ns % 1000000000);
                wait = &timeout;
            }
            if (::ppoll(fds.data(), fds.size(), wait, nullptr) < 0 && errno != EINTR) {
                std::perror("relay poll");
                std::exit(1);
            }
            for (size_t i = 0; i < links_.size(); ++i) {
                Link& link = links_[i];
                const short client = fds[2 + 2 * i].revents;
                const short server = fds[3 + 2 * i].revents;
                if (client & (POLLIN | POLLHUP | POLLERR))
                    take(link.up, link.watched.get());
                if (server & (POLLIN | POLLHUP | POLLERR))
                    take(link.down, nullptr);
                if (server & (POLLOUT | POLLERR))
                    link.up.blocked = false;
                if (client & (POLLOUT | POLLERR))
                    link.down.blocked = false;
            }
            // New connections after the old ones, whose places in fds are known.
            if (fds[1].revents & POLLIN)
                accept();
            for (Link& link : links_) {
                pass(link.up, nullptr);
                pass(link.down, link.watched.get());
            }
            // A pair whose both directions have ended goes.
            links_.erase(std::remove_if(links_.begin(), links_.end(),
                                        [](const Link& link) {
                                            if (!link.up.shut || !link.down.shut)
                                                return false;
                                            ::close(link.client);
                                            ::close(link.server);
                                            return true;
                                        }),
                         links_.end());
        }
    }

    void accept() {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                return;
            SetNoDelay(client);
            const int server = ConnectLoopback(target_);
            ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL) | O_NONBLOCK);
            Link link;
            link.client = client;
            link.server = server;
            link.up.from = client;
            link.up.to = server;
            link.down.from = server;
            link.down.to = client;
            {
                const std::lock_guard lock(watchMutex_);
                if (watchArmed_) {
                    watchArmed_ = false;
                    link.watched = std::make_unique<Conversation>();
                }
            }
            links_.push_back(std::move(link));
        }
    }

    // Reads what has arrived; each read is one piece, due half a round trip from now. Commands
    // of a watched conversation count from when they reach the relay.
    void take(Flow& flow, Conversation* watched) {
        char chunk[65536];
        while (!flow.ended) {
            const ssize_t got = ::read(flow.from, chunk, sizeof chunk);
            if (got > 0) {
                if (watched)
                    readCommands(*watched, chunk, static_cast<size_t>(got));
                flow.pieces.push_back(
                    {Clock::now() + half_, std::string(chunk, static_cast<size_t>(got)), 0});
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                flow.ended = true;
            } else if (errno == EAGAIN) {
                return;
            }
        }
    }

    // Sends the pieces that are due, and the end once everything before it has gone. Replies of
    // a watched conversation count from when their last byte has gone to the client.
    void pass(Flow& flow, Conversation* watched) {
        const Clock::time_point now = Clock::now();
        while (!flow.blocked && !flow.pieces.empty() && flow.pieces.front().due <= now) {
            Piece& piece = flow.pieces.front();
            const ssize_t put = ::send(flow.to, piece.data.data() + piece.sent,
                                       piece.data.size() - piece.sent, MSG_NOSIGNAL);
            if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
                flow.blocked = errno == EAGAIN;
                continue;
            }
            if (put < 0) {
                // The other side is gone: nothing more to deliver in this direction.
                flow.pieces.clear();
                flow.ended = true;
                break;
            }
            if (piece.sent == 0) {
                lateUs_ +=
                    std::chrono::duration<double, std::micro>(Clock::now() - piece.due).count();
                ++pieces_;
            }
            if (watched)
                readReplies(*watched, piece.data.data() + piece.sent, static_cast<size_t>(put));
            piece.sent += static_cast<size_t>(put);
            if (piece.sent == piece.data.size())
                flow.pieces.pop_front();
            else
                flow.blocked = true;
        }
        if (flow.ended && flow.pieces.empty() && !flow.shut) {
            ::shutdown(flow.to, SHUT_WR);
            flow.shut = true;
        }
    }

    // Notes each command line the client wrote, and the time of its first USER line.
    void readCommands(Conversation& c, const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\n') {
                if (c.command.size() < 64)
                    c.command += data[i];
                continue;
            }
            if (!c.command.empty() && c.command.back() == '\r')
                c.command.pop_back();
            if (c.command.rfind("USER ", 0) == 0) {
                const std::lock_guard lock(watchMutex_);
                if (!watch_.user)
                    watch_.user = Clock::now();
            }
            c.awaited.push_back(std::move(c.command));
            c.command.clear();
        }
    }

    // A +OK to these is a multi-line reply; LIST and UIDL only without an argument.
    static bool IsMultiLine(const std::string& command) {
        const std::string word = command.substr(0, command.find(' '));
        if (word == "LIST" || word == "UIDL")
            return word.size() == command.size();
        return word == "CAPA" || word == "TOP" || word == "RETR";
    }

    // Cuts the replies passed to the client at their ends, and notes when the listing's last
    // reply has gone.
    void readReplies(Conversation& c, const char* data, size_t size) {
        const char* end = data + size;
        while (data < end) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
            const char* stop = lf ? lf : end;
            const size_t n = size_t(stop - data);
            if (c.line.size() < 4)
                c.line.append(data, std::min(n, 4 - c.line.size()));
            c.lineLength += n;
            data = lf ? lf + 1 : end;
            if (!lf)
                return;
            bool replyEnds = false;
            if (c.inBody) {
                replyEnds = c.lineLength == 2 && c.line == ".\r";
            } else if (!c.awaited.empty()) {
                c.inBody = c.line.rfind("+OK", 0) == 0 && IsMultiLine(c.awaited.front());
                replyEnds = !c.inBody;
            }
            c.line.clear();
            c.lineLength = 0;
            if (!replyEnds || c.awaited.empty())
                continue;
            c.inBody = false;
            {
                const std::lock_guard lock(watchMutex_);
                if (!watch_.end && endCommands_.count(c.awaited.front()))
                    watch_.end = Clock::now();
            }
            watchEnded_.notify_all();
            c.awaited.pop_front();
        }
    }

    const int target_;
    const std::chrono::microseconds half_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::vector<Link> links_;
    std::thread thread_;
    clockid_t cpuClock_{};
    bool realTime_ = false;
    double lateUs_ = 0;
    long pieces_ = 0;
    mutable std::mutex watchMutex_;
    std::condition_variable watchEnded_;
    std::set<std::string> endCommands_;
    bool watchArmed_ = false;
    Watch watch_;
};

// --- the raw client -------------------------------------------------------------------------

class RawClient {
public:
    explicit RawClient(int port)
        : fd_(ConnectLoopback(port)) {}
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

// --- the raw pipelined client ---------------------------------------------------------------

// Reads replies from a socket, in the order of the commands they answer.
class ReplyReader {
public:
    explicit ReplyReader(int fd)
        : fd_(fd) {}

    // The next whole reply: its status line only, or with multiLine and a "+OK" everything up to
    // and with the final dot line. Ends the benchmark when the connection ends first.
    // The search for the final dot line goes on where the last one stopped, so a long reply costs
    // its length once.
    std::string next(bool multiLine) {
        size_t searched = 0; // bytes after begin_ known to hold no final dot line
        for (;;) {
            const size_t lineEnd = buffer_.find("\r\n", begin_);
            if (lineEnd != std::string::npos) {
                size_t end = lineEnd + 2;
                if (multiLine && buffer_.compare(begin_, 3, "+OK") == 0) {
                    // The dot line may follow the status line directly.
                    const size_t dot =
                        buffer_.find("\r\n.\r\n", std::max(lineEnd, begin_ + searched));
                    end = dot == std::string::npos ? std::string::npos : dot + 5;
                    if (dot == std::string::npos && buffer_.size() - begin_ > 4)
                        searched = buffer_.size() - begin_ - 4;
                }
                if (end != std::string::npos) {
                    std::string reply = buffer_.substr(begin_, end - begin_);
                    begin_ = end;
                    return reply;
                }
            }
            if (begin_ > 0) {
                buffer_.erase(0, begin_);
                begin_ = 0;
            }
            char chunk[65536];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got <= 0) {
                std::fprintf(stderr, "raw client: connection ended\n");
                std::exit(1);
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    int fd_;
    std::string buffer_;
    size_t begin_ = 0;
};

void SendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t put = ::write(fd, text.data() + sent, text.size() - sent);
        if (put <= 0) {
            std::perror("rawpipe write");
            std::exit(1);
        }
        sent += static_cast<size_t>(put);
    }
}

[[noreturn]] void PipeFailure(const std::string& command, const std::string& reply) {
    std::fprintf(stderr, "raw client: %s answered %.80s\n", command.c_str(), reply.c_str());
    std::exit(1);
}

// A raw connection that has logged on one command at a time (greeting, USER, PASS).
struct RawLogOn {
    explicit RawLogOn(int port)
        : fd(ConnectLoopback(port))
        , replies(fd) {
        if (replies.next(false).rfind("+OK", 0) != 0)
            PipeFailure("greeting", "");
        ask(std::string("USER ") + Mailbox);
        ask(std::string("PASS ") + Password);
    }
    // QUIT's reply is not waited for.
    ~RawLogOn() {
        SendAll(fd, "QUIT\r\n");
        ::close(fd);
    }
    RawLogOn(const RawLogOn&) = delete;
    RawLogOn& operator=(const RawLogOn&) = delete;
    // Sends the command and returns its reply, which must be positive.
    std::string ask(const std::string& command, bool multiLine = false) {
        SendAll(fd, command + "\r\n");
        std::string reply = replies.next(multiLine);
        if (reply.rfind("+OK", 0) != 0)
            PipeFailure(command, reply);
        return reply;
    }
    const int fd;
    ReplyReader replies;
};

// Logs on one command at a time, asks STAT for the count, then sends LIST n / TOP n 0 for every
// message and the LIST past the last one ahead of their replies, at most PipelineWindow commands
// unanswered, each batch in one write. Every reply is read whole and checked.
int RawPipeListing(int port) {
    RawLogOn session(port);
    const int fd = session.fd;
    ReplyReader& replies = session.replies;
    const int count = std::atoi(session.ask("STAT").c_str() + 4);

    // Commands 0 .. 2 * count - 1 are LIST 1, TOP 1 0, LIST 2, ...; the last is LIST count + 1.
    const size_t total = 2 * static_cast<size_t>(count) + 1;
    const auto command = [&](size_t i) {
        const std::string n = std::to_string(i / 2 + 1);
        return i % 2 == 0 ? "LIST " + n : "TOP " + n + " 0";
    };
    size_t sent = 0;
    int listed = 0;
    std::string batch;
    for (size_t answered = 0; answered < total; ++answered) {
        if (sent < total && sent - answered < PipelineWindow / 2) {
            batch.clear();
            for (; sent < total && sent - answered < PipelineWindow; ++sent)
                batch += command(sent) + "\r\n";
            SendAll(fd, batch);
        }
        const bool list = answered % 2 == 0;
        const std::string reply = replies.next(!list);
        if (answered == total - 1) {
            if (reply.rfind("-ERR", 0) != 0)
                PipeFailure(command(answered), reply);
        } else if (list) {
            if (reply.rfind("+OK " + std::to_string(answered / 2 + 1) + " ", 0) != 0)
                PipeFailure(command(answered), reply);
            ++listed;
        } else if (reply.rfind("+OK", 0) != 0) {
            PipeFailure(command(answered), reply);
        }
    }
    // The listing ends with the refused LIST, as for the other clients.
    return listed;
}

// --- the protocol's floor -------------------------------------------------------------------

// The lines of a reply between its status line and its final dot line.
size_t BodyLines(const std::string& reply) {
    return size_t(std::count(reply.begin(), reply.end(), '\n')) - 2;
}

// Knows the count beforehand and writes every command in one go, right after the connect, without
// waiting for the greeting: USER, PASS, then what the program asks of a server with unique ids
// (STAT, UIDL and LIST for the whole mailbox, TOP n 0 for every message), so that it lists the
// same things. Nagle's delay is off, so everything goes at once: one round trip plus the
// transfer. A thread writes while this one reads, so neither side's buffers can fill up and stop
// the other. Every reply is read whole and checked; the listing ends with the last TOP's reply.
int RawAllListing(int port, int count) {
    const int fd = ConnectLoopback(port);
    std::string commands =
        std::string("USER ") + Mailbox + "\r\nPASS " + Password + "\r\nSTAT\r\nUIDL\r\nLIST\r\n";
    for (int n = 1; n <= count; ++n)
        commands += "TOP " + std::to_string(n) + " 0\r\n";
    std::thread writer([&] { SendAll(fd, commands); });
    ReplyReader replies(fd);
    const auto expect = [&](const char* command, bool multiLine, size_t lines = 0) {
        const std::string reply = replies.next(multiLine);
        if (reply.rfind("+OK", 0) != 0 || (lines > 0 && BodyLines(reply) != lines))
            PipeFailure(command, reply);
        return reply;
    };
    expect("greeting", false);
    expect("USER", false);
    expect("PASS", false);
    if (std::atoi(expect("STAT", false).c_str() + 4) != count)
        PipeFailure("STAT", "a different count");
    expect("UIDL", true, size_t(count));
    expect("LIST", true, size_t(count));
    int listed = 0;
    for (int n = 1; n <= count; ++n, ++listed)
        expect("TOP n 0", true);
    writer.join();
    SendAll(fd, "QUIT\r\n");
    ::close(fd);
    return listed;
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

// The session with its real socket, log and list, no window. With relist, it lists the mailbox
// once, untimed, and a new log-on to the same account is timed: its headers are known by their
// unique ids, so it asks STAT, UIDL and LIST and no TOP (the list read again after a deletion
// pass, without the deletion, which would change the mailbox for the other variants).
double CoreListing(int port, int expected, bool relist = false) {
    QuietPrompts prompts;
    FakeInternet internet;
    TcpPop3Socket socket;
    MessageList list;
    ProtocolLog log;
    Session session(socket, list, log, prompts, internet);
    session.SetAccount(AccountOf(port));
    if (relist) {
        session.ConnectSession();
        AwaitList(session, list);
    }
    BeginRun();
    session.ConnectSession();
    const int rows = AwaitList(session, list);
    const double ms = EndRun();
    if (rows != expected || (relist && !log.text().contains(QStringLiteral("wiederverwendet")))) {
        std::fprintf(stderr, "%s listed %d of %d\n", relist ? "relist (reusing headers)" : "core",
                     rows, expected);
        std::exit(1);
    }
    session.Shutdown();
    return ms;
}

// The main window with fakes for the platform's services, shown, its account set.
struct ShownWindow {
    explicit ShownWindow(int port) {
        window.Load();
        window.show();
        QApplication::processEvents();
        window.session().SetAccount(AccountOf(port));
    }
    QuietPrompts prompts;
    FakeInternet internet;
    NoSecrets secrets;
    FakeShellOpener opener;
    Form1 window{{new TcpPop3Socket, &prompts, &internet, &secrets, &opener}};
};

double WindowListing(int port, int expected) {
    ShownWindow shown(port);
    Form1& window = shown.window;
    BeginRun();
    window.session().ConnectSession();
    const int rows = AwaitList(window.session(), window.messageList());
    // The end state drawn.
    QApplication::processEvents();
    const double ms = EndRun();
    if (rows != expected) {
        std::fprintf(stderr, "window listed %d of %d\n", rows, expected);
        std::exit(1);
    }
    window.session().Shutdown();
    return ms;
}

// The message the preview variants ask for: about 5 MB in three parts, a plain text and an
// HTML part of 25 lines of 100 KB each and a small attachment. Its body has fewer lines than the
// preview asks for (200), so TOP n 200 fetches all of it.
constexpr size_t BigMessageBytes = 5000000;

std::string BigMultipart() {
    std::string text = "From: \"Absender\" <absender@example.org>\nTo: anna@example.org\n"
                       "Subject: =?UTF-8?Q?Gro=C3=9Fe_Nachricht?=\nDate: Mon, 14 Dec 2026 "
                       "10:00:00 +0100\nMIME-Version: 1.0\nContent-Type: multipart/mixed; "
                       "boundary=\"grenze\"\n\n--grenze\nContent-Type: text/plain; "
                       "charset=utf-8\nContent-Transfer-Encoding: 8bit\n\nAnfang des Textes\n";
    const auto lines = [&](const std::string& words) {
        for (int line = 0; line < 25; ++line) {
            std::string one;
            while (one.size() < 100000)
                one += words;
            text += one + "\n";
        }
    };
    lines("Zeile mit Wörtern über Größe und Maß. ");
    text += "\n--grenze\nContent-Type: text/html; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n\n";
    lines("<p>Absatz mit <b>Wörtern</b> &uuml;ber Gr&ouml;&szlig;e.</p> ");
    text += "\n--grenze\nContent-Type: application/octet-stream; name=\"anhang.bin\"\n"
            "Content-Disposition: attachment; filename=\"anhang.bin\"\n"
            "Content-Transfer-Encoding: base64\n\nQm94ZmVnZXIgQW5oYW5n\n\n--grenze--\n";
    return text;
}

// The preview as a double click on the last row asks for it, in the main window shown, once
// the list is read (not timed): from the request until the preview window shows the text and
// has been drawn.
double WindowPreview(int port, int count) {
    ShownWindow shown(port);
    Form1& window = shown.window;
    window.session().ConnectSession();
    if (AwaitList(window.session(), window.messageList()) != count) {
        std::fprintf(stderr, "preview: the list is not complete\n");
        std::exit(1);
    }
    QApplication::processEvents();
    QEventLoop loop;
    // The window's own handler of the signal was connected first: it has run when this one does.
    QObject::connect(&window.session(), &Session::previewReady, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    BeginRun();
    window.session().RequestPreview(QString::number(count));
    loop.exec();
    QApplication::processEvents();
    const double ms = EndRun();
    if (!window.bodyForm() || !window.bodyForm()->isVisible() ||
        !window.bodyForm()->bodyText().contains(QStringLiteral("Anfang des Textes"))) {
        std::fprintf(stderr, "preview: the text was not shown\n");
        std::exit(1);
    }
    window.session().Shutdown();
    return ms;
}

// The same preview asked by the raw client once it has logged on (not timed): from TOP n 200
// to its final dot line.
double RawTop(int port, int count) {
    RawLogOn session(port);
    BeginRun();
    const std::string reply = session.ask("TOP " + std::to_string(count) + " 200", true);
    const double ms = EndRun();
    if (reply.size() < BigMessageBytes) {
        std::fprintf(stderr, "rawtop: %zu bytes, not the whole message\n", reply.size());
        std::exit(1);
    }
    return ms;
}

// --- the program itself ---------------------------------------------------------------------

// The program as a user starts it with a command line, so that it logs on at once and lists
// the mailbox, through the relay, which says when the listing's last reply has passed. The run
// counts from the process's start until then (the drawing of the list after it is the program's
// own: the window variant measures it); the process is then killed. Its home, settings and
// runtime folders are fresh for every run (no window placement, no accepted questions: a server
// on this computer is not asked about), and no keyring answers, as in the tests.
double StartListing(DelayRelay& relay, int port) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_STATE_HOME", "state"},
                                                           {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& [variable, folder] : folders) {
        const QString path = home.filePath(QString::fromUtf8(folder));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromUtf8(variable), path);
    }
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent/bus"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setProgram(QStringLiteral(BOXFEGER_PROGRAM));
    process.setArguments({QStringLiteral("127.0.0.1:%1").arg(port), QString::fromUtf8(Mailbox),
                          QString::fromUtf8(Password)});
    BeginRun();
    process.start();
    const bool ended = relay.awaitEnd(RunBegin + std::chrono::minutes(10));
    RunEnd = relay.watched().end.value_or(Clock::now());
    process.kill();
    process.waitForFinished(10000);
    if (!ended) {
        std::fprintf(stderr, "start: the program did not list the mailbox\n");
        std::exit(1);
    }
    return Ms(RunEnd - RunBegin);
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
// user Dovecot reads them as; with bigLast, the last of them is BigMultipart().
void FillMaildir(const QString& dir, int messages, bool bigLast) {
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
        if (bigLast && i == messages)
            text = BigMultipart();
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
double TimedClient(const std::function<int(int port)>& listing, int port, int expected,
                   const char* name) {
    BeginRun();
    const int listed = listing(port);
    const double ms = EndRun();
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
    // Positional arguments, and the round-trip time also as --rtt=N anywhere.
    std::vector<std::string> args;
    int rtt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--rtt=", 0) == 0)
            rtt = std::atoi(arg.c_str() + 6);
        else
            args.push_back(arg);
    }
    const int messages = args.size() > 0 ? std::max(1, std::atoi(args[0].c_str())) : 10000;
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 7;
    QStringList variants = args.size() > 2
                               ? QString::fromStdString(args[2]).split(QLatin1Char(','))
                               : QStringList{QStringLiteral("raw"),    QStringLiteral("qt"),
                                             QStringLiteral("qtwait"), QStringLiteral("poplib"),
                                             QStringLiteral("core"),   QStringLiteral("window")};
    if (args.size() > 3)
        rtt = std::atoi(args[3].c_str());
    rtt = std::max(0, rtt);
    // Both baselines always run, unless "-raw" leaves out the sequential one (it takes a round
    // trip per command: 800 s for 10,000 messages at 40 ms); the ratios are then to the
    // pipelined client.
    const bool withoutRaw = variants.removeAll(QStringLiteral("-raw")) > 0;
    if (!withoutRaw && !variants.contains(QStringLiteral("raw")))
        variants.prepend(QStringLiteral("raw"));
    if (!variants.contains(QStringLiteral("rawpipe")))
        variants.insert(variants.indexOf(QStringLiteral("raw")) + 1, QStringLiteral("rawpipe"));
    const QString baseline = withoutRaw ? QStringLiteral("rawpipe") : QStringLiteral("raw");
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
    const int dovecotPort = portFile.readAll().trimmed().toInt();
    const bool preview =
        variants.contains(QStringLiteral("preview")) || variants.contains(QStringLiteral("rawtop"));
    FillMaildir(box.path(), messages, preview);
    // Dovecot indexes the new mailbox on the first visit; that visit is not counted.
    const int listed = RawListing(dovecotPort);
    if (listed != messages) {
        std::fprintf(stderr, "the raw client listed %d of %d messages\n", listed, messages);
        Fixture(QStringLiteral("stop"), box.path());
        return 1;
    }
    // The program started as a process is timed by what passes the relay: there is one also
    // without a round-trip time then, passing everything on at once.
    std::unique_ptr<DelayRelay> relay;
    if (rtt > 0 || variants.contains(QStringLiteral("start")))
        relay = std::make_unique<DelayRelay>(dovecotPort, rtt);
    const int port = relay ? relay->port() : dovecotPort;
    const auto ownCpuMs = [&] { return ProcessCpuMs() - (relay ? relay->cpuMs() : 0.0); };

    std::printf("listing of %d messages, private Dovecot on 127.0.0.1:%d, %d rounds", messages,
                dovecotPort, rounds);
    if (relay)
        std::printf(", through a relay on port %d with %d ms round trip", port, rtt);
    std::printf("\n");
    std::map<QString, std::vector<double>> times;
    std::map<QString, std::vector<double>> cpu;
    // Where the relay saw the USER line: from there to the end, and from the start to there.
    std::map<QString, std::vector<double>> afterUser;
    std::map<QString, std::vector<double>> beforeUser;
    // Every listing ends with the last TOP's reply (the program and rawall, on a server with
    // unique ids) or with the refusal of the LIST past the last message (the others).
    const std::set<std::string> listingEnds = {"TOP " + std::to_string(messages) + " 0",
                                               "LIST " + std::to_string(messages + 1)};
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d:", round);
        for (const QString& variant : variants) {
            double ms = 0;
            const double cpuBefore = ownCpuMs();
            if (relay)
                relay->watchNext(listingEnds);
            if (variant == QStringLiteral("raw")) {
                ms = TimedClient(RawListing, port, messages, "raw");
            } else if (variant == QStringLiteral("rawpipe")) {
                ms = TimedClient(RawPipeListing, port, messages, "rawpipe");
            } else if (variant == QStringLiteral("rawall")) {
                ms = TimedClient([&](int p) { return RawAllListing(p, messages); }, port, messages,
                                 "rawall");
            } else if (variant == QStringLiteral("start")) {
                ms = StartListing(*relay, port);
            } else if (variant == QStringLiteral("preview")) {
                ms = WindowPreview(port, messages);
            } else if (variant == QStringLiteral("rawtop")) {
                ms = RawTop(port, messages);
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
            } else if (variant == QStringLiteral("relist")) {
                ms = CoreListing(port, messages, true);
            } else {
                std::fprintf(stderr, "unknown variant %s\n", qPrintable(variant));
                return 1;
            }
            times[variant].push_back(ms);
            cpu[variant].push_back(ownCpuMs() - cpuBefore);
            if (const auto user = relay ? relay->watched().user : std::nullopt;
                user && *user >= RunBegin) {
                afterUser[variant].push_back(Ms(RunEnd - *user));
                beforeUser[variant].push_back(Ms(*user - RunBegin));
            }
            std::printf("  %s %.0f ms", qPrintable(variant), ms);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    if (relay)
        relay->stop();
    Fixture(QStringLiteral("stop"), box.path());

    // Besides the ratio of the medians, the median of the ratios within each round: the machine
    // changes pace between rounds more than within one.
    const std::vector<double>& rawTimes = times[baseline];
    const double raw = Median(rawTimes);
    const double rawPipe = Median(times[QStringLiteral("rawpipe")]);
    const double rawCpu = Median(cpu[baseline]);
    if (withoutRaw)
        std::printf("\nwithout the sequential client: \"vs raw\" is to the pipelined one\n");
    // The floor: the preview's is the raw TOP n 200, the listing's the client that writes
    // everything at once. Each ratio is of the medians; "-" where the floor did not run or the
    // relay saw no USER line within the run (no relay, or a log-on before the timed part).
    const auto floorOf = [](const QString& variant) {
        return variant == QStringLiteral("preview") || variant == QStringLiteral("rawtop")
                   ? QStringLiteral("rawtop")
                   : QStringLiteral("rawall");
    };
    const auto ratio = [](const std::vector<double>& values, const std::vector<double>& floor) {
        if (values.empty() || floor.empty())
            return std::string("-");
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", Median(values) / Median(floor));
        return std::string(text);
    };
    const auto median = [](const std::vector<double>& values) {
        if (values.empty())
            return std::string("-");
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", Median(values));
        return std::string(text);
    };
    std::printf("\n%-8s %10s %8s %8s %11s %8s %10s %8s %8s %8s %8s %8s\n", "variant", "median ms",
                "us/msg", "vs raw", "per round", "vs pipe", "cpu ms", "vs raw", "vs floor",
                "USER ms", "vs floor", "to USER");
    for (const QString& variant : variants) {
        const double m = Median(times[variant]);
        std::vector<double> ratios;
        for (size_t i = 0; i < rawTimes.size(); ++i)
            ratios.push_back(times[variant][i] / rawTimes[i]);
        std::printf("%-8s %10.1f %8.1f %8.3f %11.3f %8.3f", qPrintable(variant), m,
                    m * 1000.0 / messages, m / raw, Median(ratios), m / rawPipe);
        // Python's poplib runs in a process of its own: no processor time of ours to show.
        if (variant == QStringLiteral("poplib")) {
            std::printf(" %10s %8s", "-", "-");
        } else {
            const double c = Median(cpu[variant]);
            std::printf(" %10.1f %8.3f", c, c / rawCpu);
        }
        const QString floor = floorOf(variant);
        std::printf(" %8s %8s %8s %8s\n", ratio(times[variant], times[floor]).c_str(),
                    median(afterUser[variant]).c_str(),
                    ratio(afterUser[variant], afterUser[floor]).c_str(),
                    median(beforeUser[variant]).c_str());
    }
    if (relay)
        std::printf("\nrelay (%s): %ld pieces, each on average %.0f us later than half the round "
                    "trip\n",
                    relay->realTime() ? "real-time priority" : "normal priority", relay->pieces(),
                    relay->lateUs());
    return 0;
}
