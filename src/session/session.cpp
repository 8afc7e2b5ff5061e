#include "session/session.h"

#include "connection/internetconnection.h"
#include "list/messagelist.h"
#include "session/commandtext.h"
#include "session/protocollog.h"
#include "session/replytext.h"
#include "session/sessionwindow.h"
#include "session/steps.h"
#include "util/programname.h"
#include "util/prompts.h"

Session::Session(Pop3Socket& socket, SessionWindow& window, MessageList& list, ProtocolLog& log,
                 Prompts& prompts, InternetConnection& internet, QObject* parent)
    : QObject(parent)
    , socket_(socket)
    , window_(window)
    , list_(list)
    , log_(log)
    , prompts_(prompts)
    , internet_(internet)
    , timeout_(pop_, window, [this](const QString& message) { AbortSession(message); })
    , steps_(*this, pop_, list, log, window)
    , certificates_(socket, pop_, prompts, log, timeout_,
                    [this](const QString& message) { AbortSession(message); }) {
    connect(&socket_, &Pop3Socket::dataArrived, this, &Session::onDataArrived);
    connect(&socket_, &Pop3Socket::connectFailed, this, &Session::onConnectFailed);
    connect(&socket_, &Pop3Socket::connectionLost, this, &Session::onConnectionLost);
}

void Session::ConnectSession() {
    // Both queries are always made, the connection state first.
    const bool connected = internet_.IsInternetConnected();
    const bool modem = internet_.IsModemConnection();
    if (connected || !modem) {
        pop_.DialedByProgram = false;
    } else if (internet_.DialInternet()) {
        pop_.DialedByProgram = true;
    } else {
        prompts_.show(Prompts::Icon::Error, QStringLiteral("Keine Verbindung ins Internet!"),
                      Prompts::Buttons::Ok);
        return;
    }

    window_.setCaption(ProgramName() + QStringLiteral(" - ") + pop_.ServerName.toUpper() +
                       QStringLiteral(" für ") + pop_.MailboxName.toUpper());
    list_.RemoveAll();
    list_.SetSortingOn(false);
    window_.setButtonEnabled(0, false);
    pop_.ListComplete = false;
    socket_.close();
    steps_.ForgetPartialLine();
    timeout_.StartReplyTimer();
    pop_.Step = StepGreeting;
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
    awaitingConnection_ = false;
    connectionOpen_ = false;
    socket_.close();
    window_.setButtonEnabled(0, true);
    window_.setButtonEnabled(1, false);
    pop_.ListComplete = true;
    ShowStatus(QStringLiteral("Abbruch wegen Fehler"));
    if (!message.isEmpty())
        prompts_.show(Prompts::Icon::Error, message, Prompts::Buttons::Ok);
}

void Session::ShowStatus(const QString& text) {
    window_.setStatusText(QLatin1Char(' ') + text);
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
    steps_.ForgetPartialLine();
    socket_.send(CommandText::WireText(command));
}

void Session::SendNoop() {
    SendCommand(QStringLiteral("NOOP\r\n"));
}

void Session::DeleteMarked() {
    bool anyMarked = false;
    for (int position = 1; position <= list_.Count() && !anyMarked; ++position)
        anyMarked = list_.IsChecked(position);
    if (!anyMarked) {
        prompts_.show(Prompts::Icon::Information,
                      QStringLiteral("Sie haben keine Nachrichten zum Löschen markiert ..."),
                      Prompts::Buttons::Ok);
        return;
    }
    if (refuseWithoutConnection())
        return;
    pop_.ListComplete = false;
    ShowStatus(QStringLiteral("Die markierten Mails werden gelöscht ..."));
    pop_.MessageIndex = 0;
    pop_.Step = StepDeleteWalk;
    SendNoop();
}

void Session::RequestPreview(const QString& rowText) {
    if (refuseWithoutConnection())
        return;
    pop_.ReplyBuffer.clear();
    pop_.MessageIndex = LeadingNumber(rowText);
    pop_.Step = StepPreview;
    SendCommand(QStringLiteral("TOP ") + QString::number(pop_.MessageIndex) + QLatin1Char(' ') +
                QString::number(PreviewLines) + QStringLiteral("\r\n"));
}

// A command needs an open connection: after an abort, or once the server has closed it, the
// user logs on again first.
bool Session::refuseWithoutConnection() {
    if (connectionOpen_)
        return false;
    prompts_.show(Prompts::Icon::Information,
                  QStringLiteral("Es besteht keine Verbindung zum POP3-Server mehr. Bitte melden "
                                 "Sie sich erneut an (\"Bei POP3-Server anmelden\")."),
                  Prompts::Buttons::Ok);
    return true;
}

void Session::onDataArrived() {
    const QString chunk = socket_.takeReceived();
    if (chunk.isEmpty())
        return;
    awaitingConnection_ = false;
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
        AbortSession(QStringLiteral("Der POP3-Server hat die Verbindung beendet, bevor seine "
                                    "Antwort vollständig war."));
        return;
    }
    connectionOpen_ = false;
    socket_.close();
    log_.LogInfo(QStringLiteral("Der Server hat die Verbindung beendet"));
    ShowStatus(QStringLiteral("Verbindung vom Server beendet"));
    window_.setButtonEnabled(0, true);
    window_.setButtonEnabled(1, false);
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
