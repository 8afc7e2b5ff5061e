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
    , steps_(*this, pop_, list, log)
    , sorter_(std::make_unique<MessageListSorter>(list))
    , certificates_(socket, pop_, prompts, log, timeout_,
                    [this](const QString& message) { AbortSession(message); }) {
    display_.caption = ProgramName();
    connect(&socket_, &Pop3Socket::dataArrived, this, &Session::onDataArrived);
    connect(&socket_, &Pop3Socket::connectFailed, this, &Session::onConnectFailed);
    connect(&socket_, &Pop3Socket::connectionLost, this, &Session::onConnectionLost);
}

Session::~Session() = default;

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
    socket_.close();
    awaitingConnection_ = false;
    connectionOpen_ = false;
    timeout_.StopReplyTimer();
}

void Session::OfferHangUp() {
    OfferHangUpAtExit(internet_, prompts_, pop_.HangUpRequested, pop_.DialedByProgram,
                      pop_.CommandLineSession);
}

// Everything the window shows of the session goes out in one piece.
void Session::publish() {
    display_.atRest = !connectionOpen_ || (pop_.ListComplete && !ReplyAwaited());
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
    if (internet == InternetCheck::Failed)
        return;
    pop_.DialedByProgram = internet == InternetCheck::Dialed;

    display_.caption = ProgramName() + QStringLiteral(" - ") + pop_.ServerName.toUpper() +
                       QStringLiteral(" für ") + pop_.MailboxName.toUpper();
    list_.RemoveAll();
    list_.SetSortingOn(false);
    setButtons(false, display_.deleteEnabled);
    pop_.ListComplete = false;
    socket_.close();
    steps_.BeginLogOn();
    timeout_.StartReplyTimer();
    ShowStatus(QStringLiteral("Anmeldung an das Mailkonto läuft ..."));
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
    timeout_.StopReplyTimer();
    // Whatever was gathered of the reply is of no use any more; it may be large.
    steps_.BeginCommand();
    awaitingConnection_ = false;
    connectionOpen_ = false;
    socket_.close();
    setButtons(true, false);
    pop_.ListComplete = true;
    ShowStatus(QStringLiteral("Abbruch wegen Fehler"));
    if (!message.isEmpty())
        prompts_.show(Prompts::Icon::Error, message, Prompts::Buttons::Ok);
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
    const QString head =
        QStringLiteral("--> SEND(") + QString::number(pop_.Step) + QStringLiteral("): ");
    if (command.left(4).compare(QLatin1String("pass"), Qt::CaseInsensitive) == 0)
        log_.AppendLog(head + QStringLiteral("PASS <hidden>\r\n"), ProtocolLog::red());
    else
        log_.AppendLog(head + command, ProtocolLog::red());
    timeout_.StartReplyTimer();
    steps_.BeginCommand();
    if (!socket_.send(CommandText::WireText(command)))
        AbortSession(QStringLiteral("Der Befehl konnte nicht gesendet werden: Die Verbindung zum "
                                    "POP3-Server besteht nicht mehr."));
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
    if (!ReplyAwaited())
        return false;
    notice(QStringLiteral(
        "Bitte warten Sie, bis die Antwort des Servers vollständig eingetroffen ist ..."));
    return true;
}

void Session::notice(const QString& text) {
    prompts_.show(Prompts::Icon::Information, text, Prompts::Buttons::Ok);
}

void Session::RequestDeletion() {
    if (refuseCommand())
        return;
    if (prompts_.show(Prompts::Icon::Question,
                      QStringLiteral("Alle markierten Nachrichten löschen?"),
                      Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
        DeleteMarked();
}

void Session::DeleteMarked() {
    if (refuseCommand())
        return;
    bool anyMarked = false;
    for (int position = 1; position <= list_.Count() && !anyMarked; ++position)
        anyMarked = list_.IsChecked(position);
    if (!anyMarked) {
        notice(QStringLiteral("Sie haben keine Nachrichten zum Löschen markiert ..."));
        return;
    }
    if (refuseWithoutConnection())
        return;
    pop_.ListComplete = false;
    ShowStatus(QStringLiteral("Die markierten Mails werden gelöscht ..."));
    steps_.BeginDeletionPass();
}

void Session::RequestPreview(const QString& rowText) {
    if (refuseCommand() || refuseWithoutConnection())
        return;
    steps_.BeginPreview(LeadingNumber(rowText));
}

// A command needs an open connection: after an abort, or once the server has closed it, the
// user logs on again first.
bool Session::refuseWithoutConnection() {
    if (connectionOpen_)
        return false;
    notice(QStringLiteral("Es besteht keine Verbindung zum POP3-Server mehr. Bitte melden Sie "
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
    display_.listFrameCaption = ListFrameCaption() + QStringLiteral(" (") + QString::number(count) +
                                QStringLiteral(" Nachrichten)");
    publish();
}

void Session::ListEnded() {
    display_.listFrameCaption = ListFrameCaption();
    pop_.ListComplete = true;
    setButtons(display_.loginEnabled, true);
}

void Session::ShowPreview(const QString& reply, int number) {
    emit previewReady(reply, display_.caption + QStringLiteral(", erste (max.) ") +
                                 QString::number(PreviewLines) +
                                 QStringLiteral(" Zeilen der Nachricht ") +
                                 QString::number(number));
}

void Session::onDataArrived() {
    const QString chunk = socket_.takeReceived();
    if (chunk.isEmpty())
        return;
    awaitingConnection_ = false;
    // A reply that keeps coming in pieces ends at its bound like a silent one; the tick may
    // never come round while the pieces are quicker than it.
    if (timeout_.ReplyBoundPassed()) {
        timeout_.Expire();
        return;
    }
    HandleReply(chunk);
}

void Session::onConnectFailed(Pop3Socket::ConnectError error) {
    if (!awaitingConnection_)
        return;
    AbortSession(ConnectFailureText(pop_.ServerName, pop_.ServerPort, error));
}

// The server closed the connection, or the network broke it. While a reply is awaited this
// ends the session like any failure; a resting connection simply ends.
void Session::onConnectionLost() {
    if (!connectionOpen_)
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
    connectionOpen_ = false;
    socket_.close();
    log_.LogInfo(QStringLiteral("Der Server hat die Verbindung beendet"));
    ShowStatus(QStringLiteral("Verbindung vom Server beendet"));
    setButtons(true, false);
}

QString Session::ConnectFailureText(const QString& host, int port, Pop3Socket::ConnectError error) {
    QString reason;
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
