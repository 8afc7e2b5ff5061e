// Feeds arbitrary server data to a session, in chunks, between the user's actions, and checks
// the bounds the session promises whatever the server sends.
//
// Input: a sequence of records. A byte below ActionBase is the length of a chunk of server data
// that follows (one character per byte); a byte from ActionBase on is an action, some of which
// read one further byte as their argument. One action repeats the last chunk many times, so
// that short inputs can reach the log's cap and the session's bounds on what it gathers.

#include "fuzzsocket.h"
#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "support/fakeinternet.h"
#include "util/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t ActionBase = 0xE0;
// The cut notice is far shorter; this leaves room for it and no more.
constexpr int NoticeAllowance = 100;
const char Password[] = "geheim-FUZZ";
constexpr int MaxRepeats = 3;

// Answers every question, Yes and No (Ok and Cancel) by turns.
class AlternatingPrompts : public Prompts {
public:
    Answer show(Icon, const QString&, Buttons buttons) override {
        yes_ = !yes_;
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return yes_ ? Answer::Ok : Answer::Cancel;
        case Buttons::YesNo:
        case Buttons::YesNoDefaultNo:
            break;
        }
        return yes_ ? Answer::Yes : Answer::No;
    }

private:
    bool yes_ = false;
};

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool contains(const uint8_t* data, size_t size, const char* what) {
    const size_t n = std::strlen(what);
    for (size_t i = 0; i + n <= size; ++i)
        if (std::memcmp(data + i, what, n) == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The settings must never be the user's: the session's time-out list reads them.
    static QByteArray home = (QDir::tempPath() + QStringLiteral("/boxfeger-fuzz-config")).toUtf8();
    QDir().mkpath(QString::fromUtf8(home));
    qputenv("XDG_CONFIG_HOME", home);
    QStandardPaths::setTestModeEnabled(true);
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSocket socket;
    MessageList list;
    ProtocolLog log;
    AlternatingPrompts prompts;
    FakeInternet internet;
    // What an earlier input left in the settings (kept answers to questions) must not steer
    // this one.
    static const QString store = QDir::tempPath() + QStringLiteral("/boxfeger-fuzz-config/") +
                                 QStringLiteral("Kvarlo Software");
    if (QFileInfo::exists(store))
        QDir(store).removeRecursively();
    Session session(socket, list, log, prompts, internet);
    // Whenever the fuzzer lets the event loop run, a resting session sends its keep-alive.
    session.SetKeepAliveInterval(std::chrono::milliseconds(0));
    session.SetAccount(
        {QStringLiteral("mailhost"), 110, QStringLiteral("anna"), QString::fromLatin1(Password)});
    session.ConnectSession();

    // Server data may carry the password itself; only then may the log show it.
    const bool passwordInInput = contains(data, size, Password);

    QString lastChunk;
    int repeats = 0;
    size_t i = 0;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint8_t record = data[i++];
        if (record < ActionBase) {
            const size_t length = std::min<size_t>(record, size - i);
            lastChunk = QString::fromLatin1(reinterpret_cast<const char*>(data + i),
                                            static_cast<qsizetype>(length));
            socket.feed(lastChunk);
            i += length;
        } else {
            switch (record - ActionBase) {
            case 0:
                session.Tick();
                break;
            case 1: // long enough for any time-out the list offers
                for (int t = 0; t < 9 * 60 * 4 && session.Display().tickRunning; ++t)
                    session.Tick();
                break;
            case 2:
                session.RequestPreview(QStringLiteral("1"));
                break;
            case 3:
                if (list.Count() > 0)
                    session.RequestPreview(list.RowText(next() % list.Count() + 1));
                break;
            case 4: {
                const uint8_t marks = next();
                for (int row = 1; row <= list.Count() && row <= 8; ++row)
                    list.SetChecked(row, marks & (1 << (row - 1)));
                session.DeleteMarked();
                break;
            }
            case 5:
                session.RequestDeletion();
                break;
            case 6:
                session.SortByColumn(next() % 10);
                break;
            case 7:
                session.ConnectSession();
                break;
            case 8:
                socket.drop();
                break;
            case 9:
                session.SendNoop();
                break;
            case 10:
                session.SetTimeOutPosition(next() % 10);
                break;
            case 11:
                socket.failConnect(static_cast<Pop3Socket::ConnectError>(next() % 6));
                break;
            case 12:
                session.Shutdown();
                break;
            case 13: { // the last chunk again, as one large chunk or as many
                const uint8_t arg = next();
                // 256 chunks of the longest kind pass the log's cap; more would only slow the
                // run down, as would many repeats in one input.
                const int count = ((arg & 0x0F) + 1) * 16;
                if (++repeats > MaxRepeats)
                    break;
                if (arg & 0x80) {
                    socket.feed(lastChunk.repeated(count));
                } else {
                    for (int n = 0; n < count; ++n)
                        socket.feed(lastChunk);
                }
                break;
            }
            case 14: // the event loop: keep-alive, deferred actions
                QCoreApplication::processEvents();
                break;
            case 15:
                socket.finishHandshake();
                break;
            case 16:
                socket.remote = !socket.remote;
                break;
            default:
                break;
            }
        }

        check(log.text().size() <= ProtocolLog::LogLimit + NoticeAllowance);
        check(passwordInInput || !log.text().contains(QLatin1String(Password)));
        const SessionDisplay& display = session.Display();
        check(display.waitValue >= 0 && display.waitValue <= display.waitMaximum);
    }
    return 0;
}
