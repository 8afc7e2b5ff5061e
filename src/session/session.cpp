/*
 * Drives one POP3 session at a time and gathers what the window shows of it. The socket's signals
 * come in through onDataArrived, onConnectFailed, onConnectionLost and onEncrypted; arriving text
 * goes to HandleReply unless the reply's bound has passed, and commands go out through SendCommand
 * or WriteAhead. The helpers built in the constructor share the record pop_ and call back through
 * lambdas into AbortSession, publish and endByChoice. Each change of display_ reaches the window
 * through publish(), and connections_ numbers the log-ons.
 */
#include "session/session.h"

#include "connection/internetrules.h"
#include "list/liststillloading.h"
#include "list/messagelist.h"
#include "list/messagelistsorter.h"
#include "session/commandtext.h"
#include "session/protocollog.h"
#include "session/replytext.h"
#include "session/steps.h"
#include "util/programname.h"
#include "util/prompts.h"

#include <algorithm>
#include <utility>

// The lambdas capture this, so each helper calls back into this session; the time-out's changed
// callback republishes the whole display.
Session::Session(Pop3Socket& socket, MessageList& list, ProtocolLog& log, Prompts& prompts,
                 InternetConnection& internet, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , list_(list)
    , log_(log)
    , prompts_(prompts)
    , internet_(internet)
    , timeout_(
          pop_, [this](const QString& message) { AbortSession(message); }, [this] { publish(); })
    , steps_(*this, pop_, list, log, known_)
    , sorter_(std::make_unique<MessageListSorter>(list))
    , certificates_(socket, pop_, prompts, log, timeout_,
                    [this](const QString& message) { AbortSession(message); })
    , questions_(
          socket, pop_, prompts, log, timeout_, [this] { return connectionOpen_; },
          [this](const QString& status) { endByChoice(status); })
    , keepAlive_(
          pop_, timeout_, [this] { return resting(); }, [this] { steps_.BeginKeepAlive(); }) {
    display_.caption = ProgramName();
    connect(&socket_, &Pop3Socket::dataArrived, this, &Session::onDataArrived);
    connect(&socket_, &Pop3Socket::connectFailed, this, &Session::onConnectFailed);
    connect(&socket_, &Pop3Socket::connectionLost, this, &Session::onConnectionLost);
    // After the certificate gate's own handler, which logs the finished handshake.
    connect(&socket_, &Pop3Socket::encrypted, this, &Session::onEncrypted);
    // Single-shot, because logOnWaitDue starts it anew for each step of the count-down; the
    // precise type keeps those steps on whole seconds.
    logOnWait_.setSingleShot(true);
    logOnWait_.setTimerType(Qt::PreciseTimer);
    connect(&logOnWait_, &QTimer::timeout, this, &Session::logOnWaitDue);
}

Session::~Session() = default;

// Only the record changes; the new account counts from the next ConnectSession.
void Session::SetAccount(const Account& account) {
    pop_.ServerName = account.ServerName;
    pop_.ServerPort = account.ServerPort;
    pop_.MailboxName = account.MailboxName;
    pop_.Password = account.Password;
}

void Session::FillTimeOutList() {
    timeout_.FillTimeOutList();
}

void Session::Shutdown() {
    // A count-down still running would otherwise log on again after the shutdown.
    logOnWait_.stop();
    dropConnection();
}

// The connection goes, and nothing more of it is awaited or carried out later.
void Session::dropConnection() {
    timeout_.StopReplyTimer();
    keepAlive_.Forget();
    // Both flags are cleared before the socket closes, so a connectionLost or connectFailed that
    // follows finds nothing to report and returns at once.
    awaitingConnection_ = false;
    connectionOpen_ = false;
    socket_.close();
}

void Session::OfferHangUp() {
    OfferHangUpAtExit(internet_, prompts_, pop_.HangUpRequested, pop_.DialedByProgram,
                      pop_.CommandLineSession);
}

// Everything the window shows of the session goes out in one piece.
void Session::publish() {
    // Unlike resting(), a closed connection counts as at rest here too.
    display_.atRest = !connectionOpen_ || (pop_.ListComplete && !ReplyAwaited());
    keepAlive_.Follow();
    display_.tickRunning = timeout_.Running();
    display_.waitMaximum = timeout_.BarMaximum();
    display_.waitValue = timeout_.BarValue();
    display_.timeOutEntries = timeout_.Entries();
    display_.timeOutPosition = timeout_.Position();
    emit displayChanged();
}

void Session::setButtons(bool loginEnabled, bool deleteEnabled) {
    display_.loginEnabled = loginEnabled;
    display_.deleteEnabled = deleteEnabled;
    publish();
}

void Session::ConnectSession() {
    const InternetCheck internet = EnsureInternetForLogOn(internet_, prompts_);
    // A failed check leaves everything as it was: no log-on is counted and the list is not
    // touched.
    if (internet == InternetCheck::Failed)
        return;
    pop_.DialedByProgram = internet == InternetCheck::Dialed;
    // Each log-on gets a new number; onConnectionLost compares against it to see whether its
    // connection is still the current one.
    ++connections_;

    display_.caption = ProgramName() + QStringLiteral(" - ") + pop_.ServerName.toUpper() +
                       QStringLiteral(" für ") + pop_.MailboxName.toUpper();
    // The old rows go first, their marks kept for the account that listed them, and sorting stays
    // off while the new list arrives.
    retireList();
    list_.SetSortingOn(false);
    setButtons(false, display_.deleteEnabled);
    pop_.ListComplete = false;
    keepAlive_.Forget();
    // A count-down still running would start a second log-on; the old socket closes before the new
    // connect is asked for.
    logOnWait_.stop();
    socket_.close();
    steps_.BeginLogOn();
    // The connect itself is timed like a reply.
    timeout_.StartReplyTimer();
    ShowStatus(QStringLiteral("Anmeldung an das Mailkonto läuft ..."));
    // Set before connectToHost, so a failure reported from here on is taken as a failed connect.
    awaitingConnection_ = true;
    connectionOpen_ = true;
    socket_.connectToHost(pop_.ServerName, pop_.ServerPort);
    ShowStatus(QStringLiteral("Das Mailkonto wird eingelesen ..."));
    log_.AppendLog(QString(90, QLatin1Char('_')) + QStringLiteral("\r\n"), ProtocolLog::black());
    log_.AppendLog(QStringLiteral("--> Connecting to ") + pop_.ServerName +
                       QStringLiteral(", Port ") + QString::number(pop_.ServerPort) +
                       QStringLiteral("\r\n\r\n"),
                   ProtocolLog::red());
}

void Session::AbortSession(const QString& message) {
    logOnWait_.stop();
    // Whatever was gathered of the reply is of no use any more; it may be large.
    steps_.BeginCommand();
    dropConnection();
    // Log-on is offered again, deletion is not, and the list no longer counts as loading.
    setButtons(true, false);
    pop_.ListComplete = true;
    ShowStatus(QStringLiteral("Abbruch wegen Fehler"));
    // An empty message, as endByChoice passes, ends the session without a message box.
    if (!message.isEmpty())
        prompts_.show(Prompts::Icon::Error, message, Prompts::Buttons::Ok);
}

void Session::LoggedOn(int loginDelay) {
    // The server's delay is kept within 0 to MaxLogOnDelay seconds, and the clock starts at the
    // log-on it belongs to.
    loginDelay_ = std::clamp(loginDelay, 0, MaxLogOnDelay);
    loggedOnAt_.start();
}

void Session::LogOnAgain() {
    // The wait is one second more than the server's delay, less the time since log-on; e.g. delay
    // 5 with 1000 ms seconds and 2500 ms elapsed gives 6000 - 2500 = 3500 ms. Without a delay or a
    // log-on time it is zero.
    const std::chrono::milliseconds wait =
        loginDelay_ > 0 && loggedOnAt_.isValid()
            ? (loginDelay_ + 1) * logOnDelaySecond_ -
                  std::chrono::milliseconds(loggedOnAt_.elapsed())
            : std::chrono::milliseconds(0);
    if (wait <= std::chrono::milliseconds(0)) {
        ConnectSession();
        return;
    }
    // The old connection goes now, and with it the rows, which no longer name the server's
    // messages; the list is read afresh after the wait.
    dropConnection();
    retireList();
    display_.listFrameCaption = ListFrameCaption();
    pop_.ListComplete = false;
    // The deadline, not a count of timer events, decides when the wait ends, so a late timer event
    // does not stretch it.
    logOnAllowed_ = QDeadlineTimer(wait, Qt::PreciseTimer);
    // The logged seconds round up: 3500 ms gives 4.
    const auto second = logOnDelaySecond_.count();
    log_.LogInfo(QStringLiteral("Der Server verlangt ") + QString::number(loginDelay_) +
                 QStringLiteral(" Sekunden zwischen zwei Anmeldungen (LOGIN-DELAY): Die neue "
                                "Anmeldung wartet noch ") +
                 ReplyTimeout::SecondsText((wait.count() + second - 1) / second));
    // These flags are not published here; the ShowStatus in logOnWaitDue publishes them together
    // with the count.
    display_.loginEnabled = true;
    display_.deleteEnabled = false;
    logOnWaitDue();
}

// Runs at every whole second still to wait, so the count-down steps evenly.
void Session::logOnWaitDue() {
    const qint64 remaining = logOnAllowed_.remainingTime();
    if (remaining <= 0) {
        ConnectSession();
        return;
    }
    const qint64 second = logOnDelaySecond_.count();
    // The timer fires at the next whole second left: 3500 ms remaining waits 500 ms, then 3000 ms
    // waits a full second; the shown count rounds up, 4 then 3.
    const qint64 toNextWhole = remaining % second;
    logOnWait_.start(std::chrono::milliseconds(toNextWhole > 0 ? toNextWhole : second));
    ShowStatus(LogOnWaitText(int((remaining + second - 1) / second), loginDelay_));
}

QString Session::LogOnWaitText(int seconds, int delay) {
    return QStringLiteral("Neue Anmeldung in ") + ReplyTimeout::SecondsText(seconds) +
           QStringLiteral(" (der Server verlangt ") + QString::number(delay) +
           QStringLiteral(" Sekunden zwischen zwei Anmeldungen) ...");
}

void Session::Inform(const QString& text) {
    prompts_.show(Prompts::Icon::Information, text, Prompts::Buttons::Ok);
}

void Session::ShowStatus(const QString& text) {
    display_.statusText = QLatin1Char(' ') + text;
    publish();
}

void Session::SendCommand(const QString& command) {
    // A command with a line break inside would send more than the log shows.
    if (!CommandText::IsSingleLine(command)) {
        AbortSession(CommandText::RefusedText());
        return;
    }
    // The log line and the reply timer come before the write; if the write fails, AbortSession
    // stops the timer again.
    AwaitCommand(command);
    writeCommands(command);
}

// Each line must be one command, as for SendCommand.
bool Session::WriteAhead(const QString& commands) {
    // Every line must end in CR LF: a last line without one, or any line holding more than one
    // command, refuses the whole batch before anything is written. E.g. "USER a\r\nPASS b\r\n"
    // checks "USER a\r\n", then from 8 "PASS b\r\n". Nothing is logged and no reply wait starts
    // here.
    for (qsizetype at = 0; at < commands.size();) {
        const qsizetype end = commands.indexOf(QLatin1StringView("\r\n"), at);
        if (end < 0 || !CommandText::IsSingleLine(commands.mid(at, end + 2 - at))) {
            AbortSession(CommandText::RefusedText());
            return false;
        }
        at = end + 2;
    }
    return writeCommands(commands);
}

// The command's line in the log, and the wait for its reply.
void Session::AwaitCommand(const QString& command) {
    const QString head =
        QStringLiteral("--> SEND(") + QString::number(pop_.Step) + QStringLiteral("): ");
    // Any command beginning with "pass", in any case, is logged as "PASS <hidden>", so its
    // argument does not reach the log.
    if (command.left(4).compare(QLatin1String("pass"), Qt::CaseInsensitive) == 0)
        log_.AppendLog(head + QStringLiteral("PASS <hidden>\r\n"), ProtocolLog::red());
    else
        log_.AppendLog(head + command, ProtocolLog::red());
    timeout_.StartReplyTimer();
    steps_.BeginCommand();
}

bool Session::writeCommands(const QString& commands) {
    // A false from send() ends the session, and the caller learns of it through the false
    // returned.
    if (socket_.send(CommandText::WireText(commands)))
        return true;
    AbortSession(QStringLiteral("Der Befehl konnte nicht gesendet werden: Die Verbindung zum "
                                "POP3-Server besteht nicht mehr."));
    return false;
}

void Session::StartTls() {
    if (!socket_.startTls()) {
        AbortSession(QStringLiteral("Die verschlüsselte Verbindung (STLS) ließ sich nicht "
                                    "aufbauen. Postfachname und Passwort wurden nicht gesendet."));
        return;
    }
    // A handshake that fails is reported like a failed connection.
    awaitingConnection_ = true;
    // The handshake is timed like a reply.
    timeout_.StartReplyTimer();
}

void Session::onEncrypted() {
    // Only an encryption the steps are waiting for counts; the flag is cleared, so a later error
    // is no longer reported as a failed connect.
    if (!steps_.InHandshake())
        return;
    awaitingConnection_ = false;
    steps_.TlsEstablished();
}

// Without QUIT, the server carries out nothing of the session.
void Session::endByChoice(const QString& status) {
    AbortSession(QString());
    // The given status replaces the "Abbruch wegen Fehler" that AbortSession showed.
    ShowStatus(status);
}

bool Session::resting() const {
    // Asked by keepAlive_; unlike publish's atRest, it needs an open connection.
    return connectionOpen_ && pop_.ListComplete && !ReplyAwaited();
}

void Session::KeptAlive() {
    publish();
    keepAlive_.Answered();
}

void Session::retireList() {
    // No list was completed for an account, so there is nothing to keep and the rows are simply
    // removed. Otherwise known_ keeps them under that account, and listAccount_ is emptied, so a
    // second call keeps nothing twice.
    if (listAccount_.isEmpty()) {
        list_.RemoveAll();
        return;
    }
    known_.Keep(std::exchange(listAccount_, QString()), list_);
}

int Session::markedCount() const {
    int marked = 0;
    for (int position = 1; position <= list_.Count(); ++position)
        marked += list_.IsChecked(position) ? 1 : 0;
    return marked;
}

void Session::SendNoop() {
    SendCommand(QStringLiteral("NOOP\r\n"));
}

// A command needs the whole list, and the reply to the last command complete: a command
// started while that reply is still arriving would take its rest for its own answer, and
// every later reply would be judged one step off.
bool Session::refuseCommand() {
    if (ListStillLoading(pop_.ListComplete, prompts_))
        return true;
    // While a reply is still awaited, the user is told to wait; the command is refused either way.
    if (!ReplyAwaited())
        return false;
    Inform(QStringLiteral(
        "Bitte warten Sie, bis die Antwort des Servers vollständig eingetroffen ist ..."));
    return true;
}

void Session::RequestDeletion() {
    // When Defer returns true, the request goes no further now; the lambda repeats this very call.
    if (keepAlive_.Defer([this] { RequestDeletion(); }) || refuseCommand())
        return;
    if (prompts_.show(Prompts::Icon::Question,
                      QStringLiteral("Alle markierten Nachrichten löschen?"),
                      Prompts::Buttons::YesNoDefaultNo) == Prompts::Answer::Yes)
        DeleteMarked();
}

void Session::DeleteMarked() {
    // The checks run in order: deferral, a busy session, no marks, no connection; only then does
    // the deletion pass start.
    if (keepAlive_.Defer([this] { DeleteMarked(); }) || refuseCommand())
        return;
    if (markedCount() == 0) {
        Inform(QStringLiteral("Sie haben keine Nachrichten zum Löschen markiert ..."));
        return;
    }
    if (refuseWithoutConnection())
        return;
    // With ListComplete false, other commands are held back while the deletion pass runs.
    pop_.ListComplete = false;
    ShowStatus(QStringLiteral("Die markierten Mails werden gelöscht ..."));
    steps_.BeginDeletionPass();
}

void Session::RequestPreview(const QString& rowText) {
    if (keepAlive_.Defer([this, rowText] { RequestPreview(rowText); }) || refuseCommand() ||
        refuseWithoutConnection())
        return;
    // The message number is the row's leading digits; a row that does not begin with one gives 0.
    steps_.BeginPreview(LeadingNumber(rowText));
}

// A command needs an open connection: after an abort, or once the server has closed it, the
// user logs on again first.
bool Session::refuseWithoutConnection() {
    if (connectionOpen_)
        return false;
    Inform(QStringLiteral("Es besteht keine Verbindung zum POP3-Server mehr. Bitte melden Sie "
                          "sich erneut an (\"Bei POP3-Server anmelden\")."));
    return true;
}

void Session::SortByColumn(int column) {
    if (ListStillLoading(pop_.ListComplete, prompts_))
        return;
    sorter_->SortByColumn(column);
}

int Session::LastSortColumn() const {
    return sorter_->LastSortColumn();
}

void Session::ListGrew(int count) {
    // While the list grows, the caption carries its count; ListEnded puts the plain caption back.
    display_.listFrameCaption = ListFrameCaption() + QStringLiteral(" (") + QString::number(count) +
                                QStringLiteral(" Nachrichten)");
    publish();
}

void Session::ListEnded() {
    display_.listFrameCaption = ListFrameCaption();
    pop_.ListComplete = true;
    // The key from server, port and mailbox names this list, so retireList can keep its marks and
    // the next list of the same account can restore them.
    listAccount_ = KnownMessages::AccountKey(pop_.ServerName, pop_.ServerPort, pop_.MailboxName);
    const int restored = known_.RestoreMarks(listAccount_, list_);
    // E.g. 2 restored and 1 dropped gives "2 Markierungen der letzten Liste wiederhergestellt, 1
    // markierte Nachricht ist nicht mehr im Postfach".
    if (restored > 0 || known_.Dropped() > 0) {
        QString text =
            QString::number(restored) +
            (restored == 1 ? QStringLiteral(" Markierung") : QStringLiteral(" Markierungen")) +
            QStringLiteral(" der letzten Liste wiederhergestellt");
        if (known_.Dropped() > 0)
            text += QStringLiteral(", ") + QString::number(known_.Dropped()) +
                    (known_.Dropped() == 1 ? QStringLiteral(" markierte Nachricht ist")
                                           : QStringLiteral(" markierte Nachrichten sind")) +
                    QStringLiteral(" nicht mehr im Postfach");
        log_.LogInfo(text);
        // Set directly; setButtons publishes it.
        display_.statusText = QStringLiteral(" Konto komplett eingelesen; ") + text;
    }
    setButtons(display_.loginEnabled, true);
}

void Session::ShowPreview(const QString& reply, int number) {
    emit previewReady(reply, display_.caption + QStringLiteral(", erste (max.) ") +
                                 QString::number(PreviewLines) +
                                 QStringLiteral(" Zeilen der Nachricht ") +
                                 QString::number(number));
}

void Session::onDataArrived() {
    takeArrived();
}

// Handles a piece of what has arrived; false when nothing had.
bool Session::takeArrived() {
    // An empty take ends the drain loop in onConnectionLost.
    const QString chunk = socket_.takeReceived();
    if (chunk.isEmpty())
        return false;
    // Data has come, so the connect has succeeded; a later connect error is not reported as one.
    awaitingConnection_ = false;
    // A reply that keeps coming in pieces ends at its bound like a silent one; the tick may
    // never come round while the pieces are quicker than it.
    if (timeout_.ReplyBoundPassed()) {
        // Expire ends the session; the chunk is not handled, yet true is returned because data was
        // taken.
        timeout_.Expire();
        return true;
    }
    HandleReply(chunk);
    return true;
}

void Session::onConnectFailed(Pop3Socket::ConnectError error) {
    // Only a connect or handshake still awaited is reported; otherwise the signal is ignored.
    if (!awaitingConnection_)
        return;
    AbortSession(ConnectFailureText(pop_.ServerName, pop_.ServerPort, error));
}

// The server closed the connection, or the network broke it. While a reply is awaited this
// ends the session like any failure; a resting connection simply ends.
void Session::onConnectionLost() {
    if (!connectionOpen_)
        return;
    // What the server sent before the connection ended still counts: the replies in it are
    // judged first (the socket holds a bounded amount). They may end the session or start a new
    // log-on, after which this loss is no concern of the new connection.
    const quint64 connection = connections_;
    // The loop stops once a take finds nothing, the session ends, or a new log-on begins.
    while (connectionOpen_ && connection == connections_ && takeArrived()) {
    }
    if (!connectionOpen_ || connection != connections_)
        return;
    if (ReplyAwaited()) {
        QString message = QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine "
                                         "Antwort vollständig war.");
        // The server carries out the deletions once it has read QUIT, before it answers.
        if (pop_.Step == StepQuit)
            message += QStringLiteral("\rDer Server hat die Löschungen möglicherweise schon "
                                      "ausgeführt. Eine neue Anmeldung zeigt das Postfach, wie "
                                      "es jetzt ist.");
        AbortSession(message);
        return;
    }
    // Without an awaited reply, the loss ends the session quietly: no error, only the log line,
    // the status and a note about the marks.
    dropConnection();
    log_.LogInfo(QStringLiteral("Der Server hat die Verbindung beendet"));
    ShowStatus(QStringLiteral("Verbindung vom Server beendet"));
    setButtons(true, false);
    // Marks count as restorable when the first row has a unique id.
    Inform(ConnectionEndedText(markedCount(), !list_.UniqueId(1).isEmpty()));
}

QString Session::ConnectionEndedText(int marked, bool restorable) {
    QString text = QStringLiteral("Der POP3-Server hat die Verbindung beendet.");
    const QString marks = QStringLiteral(" Ihre Markierungen (") +
                          (marked == 1 ? QStringLiteral("1 Nachricht")
                                       : QString::number(marked) + QStringLiteral(" Nachrichten"));
    // With no marks, only the opening sentence and the closing request remain.
    if (marked > 0 && restorable)
        text += marks + QStringLiteral(") bleiben erhalten: Der Server hat nichts gelöscht, und "
                                       "nach einer neuen Anmeldung an dieses Postfach sind "
                                       "dieselben Nachrichten wieder markiert.");
    else if (marked > 0)
        text += marks + QStringLiteral(") gelten damit nicht mehr: Der Server hat nichts "
                                       "gelöscht, und nach einer neuen Anmeldung markieren Sie "
                                       "die Nachrichten noch einmal.");
    return text + QStringLiteral("\r\rUm weiterzuarbeiten, melden Sie sich erneut an („Bei "
                                 "POP3-Server anmelden“).");
}

QString Session::ConnectFailureText(const QString& host, int port, Pop3Socket::ConnectError error) {
    QString reason;
    // Each ConnectError value listed gets its own reason; host and port lead the text.
    switch (error) {
    case Pop3Socket::ConnectError::NoHost:
        reason = QStringLiteral("Es wurde kein Servername angegeben.");
        break;
    case Pop3Socket::ConnectError::HostNotFound:
        reason = QStringLiteral("Der Servername ist nicht bekannt.");
        break;
    case Pop3Socket::ConnectError::Refused:
        reason = QStringLiteral("Der Server hat die Verbindung abgelehnt.");
        break;
    case Pop3Socket::ConnectError::Unreachable:
        reason = QStringLiteral("Der Server ist über das Netzwerk nicht erreichbar.");
        break;
    case Pop3Socket::ConnectError::TlsHandshake:
        reason = QStringLiteral("Die verschlüsselte Verbindung (TLS) kam nicht zustande: Der "
                                "Server spricht auf diesem Port kein TLS oder nur eine veraltete "
                                "Version davon.");
        break;
    case Pop3Socket::ConnectError::Other:
        reason = QStringLiteral("Die Verbindung konnte nicht aufgebaut werden.");
        break;
    }
    return QStringLiteral("Keine Verbindung zum POP3-Server \"") + host +
           QStringLiteral("\", Port ") + QString::number(port) + QStringLiteral(":\r") + reason;
}
