#pragma once

#include "list/knownmessages.h"
#include "session/certificategate.h"
#include "session/keepalive.h"
#include "session/logonquestions.h"
#include "session/pop3socket.h"
#include "session/popsession.h"
#include "session/replytimeout.h"
#include "session/sessiondisplay.h"
#include "session/stephost.h"
#include "session/stepmachine.h"
#include "settings/account.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class InternetConnection;
class MessageList;
class MessageListSorter;
class Prompts;
class ProtocolLog;

// The POP3 session: log-on, commands, replies and their log, and the rules for when a command
// may start. It publishes what the main window shows (Display(), displayChanged()) and takes
// the user's actions as calls; it needs no display. The window reads nothing else of it: the
// record, ConnectionOpen() and ReplyAwaited() are for tests and the session's own parts.
//
// Its parts: the step machine (the replies' judgement), the reply time-out, the certificate
// gate, the log-on's questions (LogOnQuestions) and the keep-alive (KeepAlive); the session
// wires them to the socket, the list and the window.
//
// Its record is its own. Each field has one writer: the step machine writes Step, MessageIndex
// and ReplyBuffer; the reply time-out writes WaitSeconds; the session writes the rest (the
// account, ListComplete and the run's flags).
class Session : public QObject, private StepHost {
    Q_OBJECT
public:
    Session(Pop3Socket& socket, MessageList& list, ProtocolLog& log, Prompts& prompts,
            InternetConnection& internet, QObject* parent = nullptr);
    ~Session() override;

    const PopSession& Record() const { return pop_; }
    const SessionDisplay& Display() const { return display_; }

    // The account of the next ConnectSession.
    void SetAccount(const Account& account);
    // The command line started this run's log-on.
    void MarkCommandLineSession() { pop_.CommandLineSession = true; }
    // The command line asked to hang up the dial-up connection at the end.
    void RequestHangUp() { pop_.HangUpRequested = true; }

    // Logs on with the account set (the user's own log-on: it never waits).
    void ConnectSession();
    // A log-on the program starts by itself (after a deletion pass, say): it waits, counting
    // down in the status bar, until the log-on delay that the server announced (LOGIN-DELAY)
    // has passed since the last log-on, and a second more, as servers count whole seconds.
    // Meanwhile no connection is open, the list is empty, and the user may log on at once.
    void LogOnAgain() override;
    // The longest wait of LogOnAgain, whatever a server announces.
    static constexpr int MaxLogOnDelay = 3600;
    // Tests shorten the seconds of that wait.
    void SetLogOnDelaySecond(std::chrono::milliseconds second) { logOnDelaySecond_ = second; }
    // True while LogOnAgain waits.
    bool WaitingToLogOn() const { return logOnWait_.isActive(); }
    // The status text while LogOnAgain waits: seconds still to wait, of the delay asked for.
    static QString LogOnWaitText(int seconds, int delay);

    void AbortSession(const QString& message) override;
    void ShowStatus(const QString& text) override;
    void Inform(const QString& text) override;

    // Logs and sends a command line and starts waiting for its reply. A command that cannot be
    // handed to the connection ends the session.
    void SendCommand(const QString& command) override;
    void SendNoop();

    // While the session rests with its list, a NOOP goes out after every such interval without
    // a command, so that the server's idle limit (at least ten minutes) is never reached.
    static constexpr std::chrono::milliseconds DefaultKeepAliveInterval =
        KeepAlive::DefaultInterval;
    // Tests shorten the interval.
    void SetKeepAliveInterval(std::chrono::milliseconds interval) {
        keepAlive_.SetInterval(interval);
    }
    // The server on this computer's loopback interface counts like any other for the question
    // before a log-on in clear text: for tests, whose servers are all there.
    void SetLoopbackCountsAsRemote(bool remote) { questions_.SetLoopbackCountsAsRemote(remote); }

    // Asks whether to delete the marked messages, then starts the deletion pass; refused with
    // a notice while the list is read or a reply is arriving.
    void RequestDeletion();
    // Starts the deletion pass over the marked rows, or says why not: the list is still read,
    // a reply is still arriving, nothing is marked, or no connection is open.
    void DeleteMarked();
    // Asks for the head and first lines of the message whose number starts rowText, or says
    // why not (the same rules as DeleteMarked, apart from the marks).
    void RequestPreview(const QString& rowText);
    // Sorts the list by a column (1-based header index); refused while the list is read.
    void SortByColumn(int column);
    int LastSortColumn() const;

    // The time-out list: filled once at start-up, after which changes of the choice are kept.
    void FillTimeOutList();
    void MarkTimeOutReady() { pop_.TimeOutReady = true; }
    void SetTimeOutPosition(int position) { timeout_.SetTimeOutPosition(position); }
    void TimeOutListLostFocus() { timeout_.TimeOutListLostFocus(pop_.TimeOutReady); }
    // The one-second tick, while Display().tickRunning.
    void Tick() { timeout_.Tick(); }
    // The program ends: the connection is dropped without QUIT and nothing more is awaited.
    void Shutdown();
    // The program's exit, after Shutdown: offers to hang up the dial-up line when the
    // connection rules say so (OfferHangUpAtExit), from what this run did and was asked.
    void OfferHangUp();

    // The bound on a whole reply from its command (ReplyTimeout); tests shorten it.
    void SetReplyBound(std::optional<std::chrono::milliseconds> bound) {
        timeout_.SetReplyBound(bound);
    }
    // The most rows a listing may have (StepMachine::DefaultListLimit unless told).
    void SetListLimit(int rows) { steps_.SetListLimit(rows); }
    // Whether a listing may be sent ahead (StepMachine::SetPipeliningAllowed).
    void SetPipeliningAllowed(bool allowed) { steps_.SetPipeliningAllowed(allowed); }

    // Runs for every chunk of data that arrives on the socket.
    void HandleReply(const QString& chunk) { steps_.HandleReply(chunk); }

    // True from a log-on until an abort or until the server closes the connection.
    bool ConnectionOpen() const { return connectionOpen_; }
    // True while the session waits for (the rest of) a reply: the reply timer runs exactly then.
    bool ReplyAwaited() const override { return timeout_.Running(); }

    // The message box after the server ended a resting session, with marked rows marked;
    // restorable when the rows carry unique ids, so that a new log-on marks them again.
    static QString ConnectionEndedText(int marked, bool restorable);
    // The German message for a connection attempt that failed before the connection stood.
    static QString ConnectFailureText(const QString& host, int port,
                                      Pop3Socket::ConnectError error);

signals:
    void displayChanged();
    // A complete preview has arrived; title is the preview window's caption.
    void previewReady(const QString& reply, const QString& title);

private:
    // StepHost
    bool WriteAhead(const QString& commands) override;
    void AwaitCommand(const QString& command) override;
    bool ConnectionEncrypted() const override { return socket_.isEncrypted(); }
    void StartTls() override;
    void NoteEncryptionOffered() override { questions_.NoteEncryptionOffered(); }
    bool AllowPlainLogOn() override { return questions_.AllowPlainLogOn(); }
    bool AllowListingDespiteExpiry() override { return questions_.AllowListingDespiteExpiry(); }
    void KeptAlive() override;
    void LoggedOn(int loginDelay) override;
    void StartReplyTimer() override { timeout_.StartReplyTimer(); }
    void ContinueReplyTimer() override { timeout_.ContinueReplyTimer(); }
    void StopReplyTimer() override { timeout_.StopReplyTimer(); }
    void ListGrew(int count) override;
    void ListEnded() override;
    void ShowPreview(const QString& reply, int number) override;

    bool writeCommands(const QString& commands);
    // The session ends at the user's choice, with nothing more sent and no error message.
    void endByChoice(const QString& status);
    // Connected, with the whole list and no reply awaited: the keep-alive's interval runs.
    bool resting() const;
    // The log-on delay's wait: the count-down, or the log-on once it has passed.
    void logOnWaitDue();
    int markedCount() const;
    // The list goes before a new log-on; a list that proved itself is remembered by its ids.
    void retireList();
    bool refuseCommand();
    bool refuseWithoutConnection();
    void publish();
    void setButtons(bool loginEnabled, bool deleteEnabled);
    void onDataArrived();
    bool takeArrived();
    void dropConnection();
    void onConnectFailed(Pop3Socket::ConnectError error);
    void onConnectionLost();
    void onEncrypted();

    PopSession pop_;
    Pop3Socket& socket_;
    MessageList& list_;
    ProtocolLog& log_;
    Prompts& prompts_;
    InternetConnection& internet_;
    SessionDisplay display_;
    ReplyTimeout timeout_;
    KnownMessages known_;
    StepMachine steps_;
    std::unique_ptr<MessageListSorter> sorter_;
    CertificateGate certificates_;
    LogOnQuestions questions_;
    KeepAlive keepAlive_;
    bool awaitingConnection_ = false; // a connect was started and no data has arrived since
    bool connectionOpen_ = false;
    // The list is complete and read by the account named; empty while it is not.
    QString listAccount_;
    quint64 connections_ = 0; // log-ons started, so a loss is known to belong to an old one
    // The server's log-on delay, counted from the last accepted log-on.
    int loginDelay_ = 0;
    QElapsedTimer loggedOnAt_;
    std::chrono::milliseconds logOnDelaySecond_{std::chrono::seconds(1)};
    QDeadlineTimer logOnAllowed_;
    QTimer logOnWait_;
};
