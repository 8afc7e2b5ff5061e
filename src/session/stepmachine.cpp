#include "session/stepmachine.h"

#include "list/headerfields.h"
#include "list/knownmessages.h"
#include "list/messagelist.h"
#include "session/logonrefusal.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/replytext.h"
#include "session/stephost.h"
#include "session/steps.h"
#include "util/blanks.h"
#include "util/kvsammlung2divfu.h"
#include "util/visibletext.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// No step has two entries. (Each entry's constructor demands its handler; comparing member
// function pointers is no constant expression under GCC's UndefinedBehaviorSanitizer.)
template <class Entry, size_t Count> constexpr bool EachStepOnce(const Entry (&table)[Count]) {
    for (size_t i = 0; i < Count; ++i) {
        for (size_t j = i + 1; j < Count; ++j)
            if (table[i].step == table[j].step)
                return false;
    }
    return true;
}

// The word is the decimal number, without sign or blank.
bool IsNumber(QStringView word, int number) {
    bool ok = false;
    return IsDigits(word, word.size()) && word.toInt(&ok) == number && ok;
}

// The first line after a multi-line reply's status line is itself a status line: the reply
// began with another command's answer, and what followed belongs to the next one.
bool SecondLineIsStatus(QStringView reply) {
    const qsizetype statusEnd = reply.indexOf(CRLF);
    if (statusEnd < 0)
        return false;
    const QStringView next = reply.sliced(statusEnd + 2);
    return next.startsWith(QLatin1StringView("+OK")) || next.startsWith(QLatin1StringView("-ERR"));
}

} // namespace

StepMachine::StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log,
                         KnownMessages& known)
    : host_(host)
    , pop_(pop)
    , list_(list)
    , log_(log)
    , framer_(pop.ReplyBuffer)
    , idListing_(list, known, log)
    , deletion_(list) {}

// The steps, what makes each one's reply whole, and who judges it. A step that is not listed
// here is unknown: data that arrives in it ends the session.
const StepMachine::StepEntry* StepMachine::entryOf(int step) {
    static constexpr StepEntry Steps[] = {
        {StepIdle, ReplyKind::None, &StepMachine::nothingAsked},
        {StepGreeting, ReplyKind::SingleLine, &StepMachine::greeting},
        {StepCapa, ReplyKind::MultiLine, &StepMachine::capaReply},
        {StepStls, ReplyKind::SingleLine, &StepMachine::stlsReply},
        {StepHandshake, ReplyKind::SingleLine, &StepMachine::handshakeData},
        {StepStat, ReplyKind::SingleLine, &StepMachine::statReply},
        {StepKeepAlive, ReplyKind::SingleLine, &StepMachine::keepAliveReply},
        {StepUidl, ReplyKind::MultiLine, &StepMachine::uidlReply},
        {StepListAll, ReplyKind::MultiLine, &StepMachine::listAllReply},
        {StepUser, ReplyKind::SingleLine, &StepMachine::userReply},
        {StepPass, ReplyKind::SingleLine, &StepMachine::passReply},
        {StepList, ReplyKind::SingleLine, &StepMachine::listReply},
        {StepTop, ReplyKind::MultiLine, &StepMachine::headerReply, &StepMachine::headerPiece},
        {StepDeleteCheck, ReplyKind::MultiLine, &StepMachine::deleteCheck},
        {StepDeleteWalk, ReplyKind::SingleLine, &StepMachine::deletionWalk},
        {StepDele, ReplyKind::SingleLine, &StepMachine::deleReply},
        {StepQuit, ReplyKind::SingleLine, &StepMachine::quitReply},
        {StepPreview, ReplyKind::MultiLine, &StepMachine::previewReply, &StepMachine::previewPiece},
    };
    static_assert(EachStepOnce(Steps), "every step is listed once");
    const auto found = std::find_if(std::begin(Steps), std::end(Steps),
                                    [step](const StepEntry& entry) { return entry.step == step; });
    return found == std::end(Steps) ? nullptr : found;
}

std::optional<StepMachine::ReplyKind> StepMachine::ReplyKindOf(int step) {
    if (const StepEntry* entry = entryOf(step))
        return entry->reply;
    return std::nullopt;
}

void StepMachine::BeginLogOn() {
    BeginCommand();
    capabilities_ = {};
    pipelined_ = false;
    idListing_.End();
    turnSentAhead_ = false;
    window_.Clear();
    pop_.Step = StepGreeting;
}

void StepMachine::BeginDeletionPass() {
    pop_.MessageIndex = 0;
    if (deletion_.Begin()) {
        pop_.Step = StepDeleteCheck;
        send(QStringLiteral("UIDL"));
        return;
    }
    pop_.Step = StepDeleteWalk;
    send(QStringLiteral("NOOP"));
}

void StepMachine::BeginPreview(int number) {
    pop_.MessageIndex = number;
    pop_.Step = StepPreview;
    send(QStringLiteral("TOP ") + n() + QLatin1Char(' ') + QString::number(PreviewLines));
}

void StepMachine::BeginKeepAlive() {
    pop_.Step = StepKeepAlive;
    send(QStringLiteral("NOOP"));
}

void StepMachine::TlsEstablished() {
    if (pop_.Step != StepHandshake)
        return;
    // What the server announced in plain text may have been forged: it is asked anew.
    pop_.Step = StepCapa;
    send(QStringLiteral("CAPA"));
}

bool StepMachine::InHandshake() const {
    return pop_.Step == StepHandshake;
}

void StepMachine::BeginCommand() {
    framer_.Reset();
}

void StepMachine::HandleReply(const QString& chunk) {
    const bool awaited = host_.ReplyAwaited();
    host_.StopReplyTimer();
    // While a listing is sent ahead, one chunk may hold several replies: each one's part is
    // logged just before it is judged, so the log shows every command before its reply.
    const bool sliced = awaited && (turnSentAhead_ || !window_.Idle());
    qsizetype logged = 0;
    const auto logUpTo = [&](QStringView rest) {
        const qsizetype end = chunk.size() - rest.size();
        if (sliced && end > logged) {
            log_.LogReceived(chunk.mid(logged, end - logged));
            logged = end;
        }
    };
    if (!sliced)
        log_.LogReceived(chunk);
    const StepEntry* entry = entryOf(pop_.Step);
    if (!entry) {
        host_.AbortSession(QStringLiteral("Unbekannter Step: ") + QString::number(pop_.Step));
        return;
    }
    // Nothing is asked: whatever the server says now (a farewell before it closes an idle
    // connection, say) answers no request.
    if (!awaited)
        return;

    QStringView data(chunk);
    if (!framer_.SkipStrayLine(data)) {
        superviseRest();
        return;
    }
    for (;;) {
        QString reply;
        const ReplyFramer::Framed framed = framer_.Take(data, entry->reply, reply);
        logUpTo(data);
        if (!isWhole(framed, *entry))
            return;
        rest_ = data;
        Outcome outcome;
        while ((outcome = runStep(reply)) == Outcome::Repeat) {
        }
        rest_ = {};
        // A command sent ahead has its turn: what follows is its reply, which the server sent
        // before it had this one's.
        if (outcome == Outcome::Done &&
            (data.isEmpty() || !turnSentAhead_ || !host_.ReplyAwaited()))
            break;
        // Otherwise the step goes on waiting, perhaps for a line later in the same data.
        entry = entryOf(pop_.Step);
        if (!entry)
            break;
    }
    logUpTo({});
    noteStrayData(data);
}

// Acts on a reply that is not whole yet: the wait for its rest, its part logged, or the end of
// the session when it is too long. True when the reply is whole.
bool StepMachine::isWhole(ReplyFramer::Framed framed, const StepEntry& entry) {
    switch (framed) {
    case ReplyFramer::Framed::Whole:
        return true;
    case ReplyFramer::Framed::TooLong:
        if (pop_.Step == StepUidl || pop_.Step == StepListAll) {
            listAgainWithoutIds();
            return false;
        }
        host_.AbortSession(QStringLiteral("Die Antwort des Servers ist länger als ") +
                           QString::number(MaxReplyLength / (1024 * 1024)) +
                           QStringLiteral(" MB. Die Verbindung wird daher abgebrochen."));
        return false;
    case ReplyFramer::Framed::Partial:
        if (entry.piece)
            (this->*entry.piece)(framer_.Gathered());
        break;
    case ReplyFramer::Framed::Waiting:
        break;
    }
    superviseRest();
    return false;
}

// What follows a whole reply in the same data was sent before the next command: it is no
// answer to that command, and neither is the rest of a line it begins. After QUIT the session
// has connected anew, and nothing of the old connection carries over to the new one.
void StepMachine::noteStrayData(QStringView rest) {
    if (host_.ReplyAwaited() && pop_.Step != StepGreeting && !turnSentAhead_)
        framer_.NoteStray(rest);
}

// The wait for the rest of an awaited reply is supervised like the wait for its beginning, so
// a server that stalls in the middle of a reply meets the time-out.
void StepMachine::superviseRest() {
    host_.ContinueReplyTimer();
}

// Handles the reply in the current step.
StepMachine::Outcome StepMachine::runStep(const QString& reply) {
    const StepEntry* entry = entryOf(pop_.Step);
    return entry ? (this->*entry->handler)(reply) : Outcome::Done;
}

// No session was started yet.
StepMachine::Outcome StepMachine::nothingAsked(const QString&) {
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::greeting(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Host antwortet nicht"));
        return Outcome::Done;
    }
    info(QStringLiteral("Verbindung zum Server steht"));
    pop_.Step = StepCapa;
    send(QStringLiteral("CAPA"));
    return Outcome::Done;
}

// A server that refuses CAPA announces nothing.
StepMachine::Outcome StepMachine::capaReply(const QString& reply) {
    capabilities_ = Capabilities::FromReply(reply);
    if (!host_.ConnectionEncrypted()) {
        if (capabilities_.stls) {
            host_.NoteEncryptionOffered();
            pop_.Step = StepStls;
            send(QStringLiteral("STLS"));
            return Outcome::Done;
        }
        // A server that lists its capabilities without USER takes no name and password here;
        // sending them would only let them be read on the way.
        if (capabilities_.answered && !capabilities_.user) {
            info(QStringLiteral("Der Server bietet ohne Verschlüsselung keine Anmeldung mit "
                                "Postfachname und Passwort an (kein USER, kein STLS): Nichts "
                                "gesendet"));
            host_.AbortSession(LogOnRefusal::NoClearTextLogOn(pop_.ServerName));
            return Outcome::Done;
        }
        if (!host_.AllowPlainLogOn())
            return Outcome::Done;
    }
    sendUser();
    return Outcome::Done;
}

// Only the server's agreement, with nothing after it, starts the handshake: text that follows
// it in plain text could only have been slipped in on the way, to be taken as an encrypted
// reply later.
StepMachine::Outcome StepMachine::stlsReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(refusalText(
            QStringLiteral("Der Server bietet eine verschlüsselte Verbindung (STLS) an, hat sie "
                           "aber abgelehnt. Postfachname und Passwort wurden nicht gesendet."),
            reply));
        return Outcome::Done;
    }
    if (!rest_.isEmpty()) {
        host_.AbortSession(QStringLiteral(
            "Der Server hat nach seiner Zusage zur Verschlüsselung (STLS) weiteren "
            "unverschlüsselten Text gesendet. Die Verbindung wird daher abgebrochen; "
            "Postfachname und Passwort wurden nicht gesendet."));
        return Outcome::Done;
    }
    pop_.Step = StepHandshake;
    host_.StartTls();
    return Outcome::Done;
}

// Nothing arrives in plain text during the handshake.
StepMachine::Outcome StepMachine::handshakeData(const QString&) {
    host_.AbortSession(QStringLiteral(
        "Der Server hat während der Vereinbarung der Verschlüsselung unverschlüsselten Text "
        "gesendet. Die Verbindung wird daher abgebrochen; Postfachname und Passwort wurden "
        "nicht gesendet."));
    return Outcome::Done;
}

// How this server's mailbox is listed: sent ahead where it announces PIPELINING (and its
// replies have not slipped before), by unique ids where it announces UIDL (and its list of ids
// fits in one reply).
StepMachine::ListingWay StepMachine::listingWay() const {
    const QString server = KnownMessages::ServerKey(pop_.ServerName, pop_.ServerPort);
    return {capabilities_.pipelining && pipeliningAllowed_ && restrictions_.MaySendAhead(server),
            capabilities_.uidl && restrictions_.MayListByIds(server)};
}

// A server that takes commands in batches is sent the password along with the name, and, where
// nothing is to be asked once it has taken them, the listing's first commands: STAT, and UIDL
// and LIST for a listing by ids. A refused name or password ends the session before any reply
// to what followed it is looked at.
void StepMachine::sendUser() {
    const QString user = QStringLiteral("USER ") + pop_.MailboxName;
    const ListingWay way = listingWay();
    if (!way.ahead) {
        pop_.Step = StepUser;
        send(user);
        return;
    }
    QList<ListingWindow::Command> batch{
        {StepUser, 0, user + CRLF},
        {StepPass, 0, QStringLiteral("PASS ") + pop_.Password + CRLF},
    };
    if (!capabilities_.expireAtOnce)
        batch += listingStart(way);
    sendAhead(batch);
}

// The first commands of a listing sent ahead: STAT, then UIDL and LIST where it goes by ids.
QList<ListingWindow::Command> StepMachine::listingStart(ListingWay way) {
    QList<ListingWindow::Command> commands{{StepStat, 0, QStringLiteral("STAT\r\n")}};
    if (way.byIds)
        commands += {{StepUidl, 0, QStringLiteral("UIDL\r\n")},
                     {StepListAll, 0, QStringLiteral("LIST\r\n")}};
    return commands;
}

// Sends the commands in one write; the first has its turn.
void StepMachine::sendAhead(const QList<ListingWindow::Command>& commands) {
    window_.Plan(int(commands.size()), [commands](int k) { return commands[k]; });
    writeAhead();
    nextInTurn();
}

// The message of a refused command, with the server's own words, and a hint when they say that
// it takes no log-on in clear text.
QString StepMachine::refusalText(const QString& text, const QString& reply) const {
    QString message = text;
    const QString reason = ReplyReason(reply, MaxReasonLength);
    if (!reason.isEmpty())
        message += QStringLiteral("\r\rDer Server meldet: ") + reason;
    // "[AUTH]" alone also marks a wrong password; from a server that did not list USER, it
    // means the log-on in clear text.
    const bool noUser = capabilities_.answered && !capabilities_.user;
    if (!host_.ConnectionEncrypted() &&
        (NamesPlainTextRefusal(reply) ||
         (noUser && ResponseCode(reply) == QLatin1StringView("AUTH"))))
        message += QStringLiteral("\r\r") + LogOnRefusal::EncryptionHint(pop_.ServerName);
    return message;
}

StepMachine::Outcome StepMachine::userReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        const QString headline = LogOnRefusal::Headline(
            reply, QStringLiteral("Postfach nicht bekannt."), capabilities_.loginDelay);
        host_.AbortSession(refusalText(headline, reply));
        return Outcome::Done;
    }
    info(QStringLiteral("Postfachname akzeptiert"));
    if (!nextInTurn()) {
        pop_.Step = StepPass;
        send(QStringLiteral("PASS ") + pop_.Password);
    }
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::passReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        // Without a response code, the delay may still be the reason.
        if (capabilities_.loginDelay > 0 && ResponseCode(reply).isEmpty())
            info(QStringLiteral("Der Server lässt eine neue Anmeldung erst ") +
                 QString::number(capabilities_.loginDelay) +
                 QStringLiteral(" Sekunden nach der letzten zu (LOGIN-DELAY); die Ablehnung kann "
                                "daran liegen"));
        const QString headline = LogOnRefusal::Headline(
            reply,
            QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox wird gerade "
                           "von einem anderen Client benutzt."),
            capabilities_.loginDelay);
        host_.AbortSession(refusalText(headline, reply));
        return Outcome::Done;
    }
    info(QStringLiteral("Passwort akzeptiert"));
    host_.LoggedOn(capabilities_.loginDelay);
    // The listing's first commands went along with the password.
    const bool sent = !window_.Idle();
    // Listing reads every message's head, which such a server may count as retrieving it.
    if (!sent && capabilities_.expireAtOnce && !host_.AllowListingDespiteExpiry())
        return Outcome::Done;
    beginListing(listingWay(), sent);
    return Outcome::Done;
}

// STAT, UIDL and LIST where the listing goes by ids (sent together, or one after the other),
// STAT where the walk is sent ahead, LIST 1 for the walk one command at a time. Where they were
// sent along with the password, the first of them has its turn.
void StepMachine::beginListing(ListingWay way, bool sent) {
    pipelined_ = way.ahead;
    if (way.byIds)
        idListing_.Begin(
            KnownMessages::AccountKey(pop_.ServerName, pop_.ServerPort, pop_.MailboxName));
    if (sent) {
        nextInTurn();
    } else if (way.ahead) {
        sendAhead(listingStart(way));
    } else if (way.byIds) {
        pop_.Step = StepStat;
        send(QStringLiteral("STAT"));
    } else {
        startWalk();
    }
}

// "+OK count size": the walk is sent ahead. A server that refuses STAT, or answers it in
// another form, is walked one command at a time. A listing by unique ids goes on with UIDL; the
// count, where the server gives one, must be the number of messages listed.
StepMachine::Outcome StepMachine::statReply(const QString& reply) {
    const QStringList fields = TrimBlanks(StripLineEnd(reply)).split(QLatin1Char(' '));
    const bool counted = IsOkReply(reply) && fields.size() >= 2 && fields[1].size() <= 9 &&
                         IsNumber(fields[1], fields[1].toInt());
    statCount_ = counted ? fields[1].toInt() : -1;
    if (statCount_ > listLimit_) {
        host_.AbortSession(listLimitText());
        return Outcome::Done;
    }
    if (idListing_.Active()) {
        if (!nextInTurn()) {
            pop_.Step = StepUidl;
            send(QStringLiteral("UIDL"));
        }
        return Outcome::Done;
    }
    pipelined_ = counted;
    startWalk();
    return Outcome::Done;
}

// LIST 1 goes out; a listing sent ahead follows it with the rest of its window.
void StepMachine::startWalk() {
    pop_.Step = StepList;
    pop_.MessageIndex = 1;
    send(QStringLiteral("LIST 1"));
    if (!pipelined_)
        return;
    // The rest of the walk: TOP 1 0, then LIST n and TOP n 0 for every message counted, then
    // the LIST past the last one, which the server refuses. Nothing beyond: a server with more
    // messages than it counted has not told the truth about its mailbox.
    window_.Plan(2 * statCount_, [](int planned) {
        const int k = planned + 1; // LIST n at 2(n-1), TOP n 0 at 2n-1
        const int number = k / 2 + 1;
        if (k % 2 == 1)
            return ListingWindow::Command{StepTop, number,
                                          QStringLiteral("TOP %1 0\r\n").arg(number)};
        return ListingWindow::Command{StepList, number, QStringLiteral("LIST %1\r\n").arg(number)};
    });
    writeAhead();
}

// The unique ids of the whole mailbox, kept until LIST has given the sizes. Refused, or not a
// listing of ids, the mailbox is read by the walk.
StepMachine::Outcome StepMachine::uidlReply(const QString& reply) {
    const QString disagreement = idListing_.TakeIds(reply, statCount_, listLimit_);
    if (!disagreement.isEmpty()) {
        idListingFailed(disagreement);
        return Outcome::Done;
    }
    if (nextInTurn())
        return Outcome::Done;
    if (!idListing_.HasIds()) {
        idListing_.End();
        startWalk();
        return Outcome::Done;
    }
    pop_.Step = StepListAll;
    send(QStringLiteral("LIST"));
    return Outcome::Done;
}

// The sizes of the whole mailbox: every message gets its row, with the header known from the
// account's last list where there is one; the others are asked for.
StepMachine::Outcome StepMachine::listAllReply(const QString& reply) {
    // Sent along with a UIDL that brought no ids: the walk reads the mailbox instead.
    if (!idListing_.HasIds()) {
        idListing_.End();
        pipelined_ = pipelined_ && statCount_ >= 0;
        startWalk();
        return Outcome::Done;
    }
    const QString disagreement = idListing_.TakeSizes(reply, listLimit_);
    if (!disagreement.isEmpty()) {
        idListingFailed(disagreement);
        return Outcome::Done;
    }
    host_.ListGrew(list_.Count());
    const QList<int>& due = idListing_.HeadersDue();
    if (due.isEmpty()) {
        endOfIdListing();
        return Outcome::Done;
    }
    if (!pipelined_) {
        sendNextHeader();
        return Outcome::Done;
    }
    window_.Plan(int(due.size()), [&due](int k) {
        const int number = due[k];
        return ListingWindow::Command{StepTop, number, QStringLiteral("TOP %1 0\r\n").arg(number)};
    });
    writeAhead();
    nextInTurn();
    return Outcome::Done;
}

// The two listings do not agree. Sent ahead, the replies may have slipped against their
// commands: the mailbox is read anew, one command at a time. Otherwise the server's listings
// cannot be relied on, and the walk reads the mailbox without ids.
void StepMachine::idListingFailed(const QString& reason) {
    if (pipelined_) {
        walkAgain(reason);
        return;
    }
    info(reason + QStringLiteral(": Das Postfach wird ohne eindeutige Kennungen eingelesen, "
                                 "Nachricht für Nachricht"));
    idListing_.End();
    startWalk();
}

// TOP n 0 for the next message whose header is due, one command at a time. False when none is.
bool StepMachine::sendNextHeader() {
    const std::optional<int> number = idListing_.NextHeader();
    if (!number)
        return false;
    pop_.Step = StepTop;
    pop_.MessageIndex = *number;
    send(QStringLiteral("TOP ") + n() + QStringLiteral(" 0"));
    return true;
}

// Every row has its header: the list is complete, and the connection rests as after the walk.
void StepMachine::endOfIdListing() {
    info(QStringLiteral("Ende der Nachrichtenliste erreicht"));
    idListing_.End();
    pop_.Step = StepList;
    pop_.MessageIndex = list_.Count() + 1;
    finishList();
}

// Tops up the window with the planned commands of the listing, in one write.
void StepMachine::writeAhead() {
    const QString commands = window_.Batch();
    if (!commands.isEmpty())
        host_.WriteAhead(commands);
}

// The oldest command sent ahead has its turn. False when none is on its way.
bool StepMachine::nextInTurn() {
    const std::optional<ListingWindow::Command> next = window_.NextInTurn();
    if (!next)
        return false;
    pop_.Step = next->step;
    pop_.MessageIndex = next->index;
    host_.AwaitCommand(next->text);
    turnSentAhead_ = true;
    writeAhead();
    return true;
}

StepMachine::Outcome StepMachine::keepAliveReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(refusalText(
            QStringLiteral("Der Server hat den Befehl NOOP abgelehnt, mit dem die ruhende "
                           "Verbindung offen gehalten wird. Die Verbindung wird daher beendet."),
            reply));
        return Outcome::Done;
    }
    host_.KeptAlive();
    return Outcome::Done;
}

QString StepMachine::listLimitText() const {
    return QStringLiteral("Der Server meldet mehr als ") +
           QLocale(QLocale::German).toString(listLimit_) +
           QStringLiteral(" Nachrichten. So viele hat kein echtes Postfach; das Einlesen wird "
                          "daher abgebrochen.");
}

// A LIST is answered by the scan listing of the message asked for, or refused. A positive
// line without that listing (a bare "+OK", a status text, another message's listing) answers
// some other request or none: it is no refusal, and the step waits on for the listing.
//
// Sent ahead, every reply must be the one to its command: a line that is not is proof that the
// replies have slipped against the commands, and the rows are read anew one command at a time.
StepMachine::Outcome StepMachine::listReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        endOfList();
        return Outcome::Done;
    }
    const QStringList fields = TrimBlanks(StripLineEnd(reply)).split(QLatin1Char(' '));
    if (fields.size() < 2 || !IsNumber(fields[1], pop_.MessageIndex)) {
        if (!pipelined_)
            return Outcome::NotThisReply;
        walkAgain(QStringLiteral("Die Antwort auf „LIST ") + n() +
                  QStringLiteral("“ nennt nicht die Nachricht ") + n());
        return Outcome::Done;
    }
    using KVSAMMLUNG2DIVFU::HexText;
    const int index = pop_.MessageIndex;
    if (index > listLimit_) {
        host_.AbortSession(listLimitText());
        return Outcome::Done;
    }
    if (pipelined_ && index > statCount_) {
        walkAgain(QStringLiteral("Der Server listet mehr Nachrichten, als er gezählt hat (STAT: ") +
                  QString::number(statCount_) + QLatin1Char(')'));
        return Outcome::Done;
    }
    info(QStringLiteral("Info über Nachricht ") + n() + QStringLiteral(" eingelesen"));
    // The number the server repeats is not used: the row is the message that was asked for.
    const int size = LeadingNumber(fields.last());
    const QString number = n();
    // The next command goes out first: the server works on it while the row is filled in.
    if (!nextInTurn()) {
        pop_.Step = StepTop;
        send(QStringLiteral("TOP ") + number + QStringLiteral(" 0"));
    }
    list_.AddRow(index, number);
    list_.SetSubItem(index, MessageRow::NumberSortKey, HexText(index, 8));
    list_.SetSubItem(index, MessageRow::Size, QString::number(size));
    list_.SetSubItem(index, MessageRow::SizeSortKey, HexText(size, 8));
    host_.ListGrew(list_.Count());
    return Outcome::Done;
}

// The server refuses the first number past the last message: the list is complete, and the
// connection rests in this step. Sent ahead, the refusal proves the list only where it answers
// the last command on its way, the LIST past the count the server gave.
void StepMachine::endOfList() {
    if (pipelined_ && (!window_.Idle() || pop_.MessageIndex != statCount_ + 1)) {
        walkAgain(QStringLiteral("Die Liste endet nach ") + QString::number(pop_.MessageIndex - 1) +
                  QStringLiteral(" Nachrichten, der Server hat ") + QString::number(statCount_) +
                  QStringLiteral(" gezählt (STAT)"));
        return;
    }
    info(QStringLiteral("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN "
                        "Fehler!)"));
    finishList();
}

// The replies to the commands sent ahead do not belong to them. Nothing of this connection is
// trusted any more: it is dropped without QUIT, and the mailbox is read anew one command at a
// time, which such a server is asked from now on.
void StepMachine::walkAgain(const QString& reason) {
    info(reason + QStringLiteral(": Die Antworten passen nicht zu den vorausgesandten "
                                 "Befehlen. Das Postfach wird neu eingelesen, ein Befehl nach "
                                 "dem anderen"));
    restrictions_.SendNothingAhead(KnownMessages::ServerKey(pop_.ServerName, pop_.ServerPort));
    window_.Clear();
    idListing_.End();
    host_.LogOnAgain();
}

// A mailbox too large to be listed in one reply is read by the walk, now and for the rest of
// the run.
void StepMachine::listAgainWithoutIds() {
    info(QStringLiteral("Die Liste des ganzen Postfachs ist länger als ") +
         QString::number(MaxReplyLength / (1024 * 1024)) +
         QStringLiteral(" MB: Das Postfach wird ohne eindeutige Kennungen neu eingelesen"));
    restrictions_.ListWithoutIds(KnownMessages::ServerKey(pop_.ServerName, pop_.ServerPort));
    window_.Clear();
    idListing_.End();
    host_.LogOnAgain();
}

void StepMachine::finishList() {
    host_.ShowStatus(QStringLiteral("Konto komplett eingelesen"));
    host_.StopReplyTimer();
    host_.ListEnded();
}

// Each part of the header as it comes.
StepMachine::Outcome StepMachine::headerPiece(const QString&) {
    info(QStringLiteral("Kopf der Nachricht ") + n() + QStringLiteral(" eingelesen"));
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::headerReply(const QString& reply) {
    if (pipelined_ && !IsOkReply(reply)) {
        walkAgain(QStringLiteral("„TOP ") + n() + QStringLiteral(" 0“ wurde abgelehnt"));
        return Outcome::Done;
    }
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return Outcome::Done;
    }
    headerPiece(reply);
    if (pipelined_ && SecondLineIsStatus(reply)) {
        walkAgain(QStringLiteral("Die Antwort auf „TOP ") + n() +
                  QStringLiteral(" 0“ enthält eine weitere Statuszeile"));
        return Outcome::Done;
    }
    // The next command goes out first: the server works on it while the header is read. The
    // header ends at the first empty line: what a server sends after it is body text.
    const QString& header = reply;
    const int index = pop_.MessageIndex;
    bool last = false;
    if (!nextInTurn()) {
        if (idListing_.Active()) {
            last = pipelined_ || !sendNextHeader();
        } else {
            pop_.Step = StepList;
            pop_.MessageIndex += 1;
            send(QStringLiteral("LIST ") + n());
        }
    }
    TakeHeaderFields(list_, index, header);
    if (last)
        endOfIdListing();
    return Outcome::Done;
}

// The ids the server gives now, which the walk holds against those listed: a marked row whose
// number carries another id (or none) is not deleted. Without the ids nothing is deleted.
StepMachine::Outcome StepMachine::deleteCheck(const QString& reply) {
    if (!deletion_.TakeServerIds(reply, listLimit_)) {
        const QString text = QStringLiteral(
            "Der Server hat die eindeutigen Kennungen der Nachrichten („UIDL“) nicht geliefert. "
            "Ohne sie lässt sich nicht prüfen, ob die markierten Nummern noch die markierten "
            "Nachrichten bezeichnen: Es wurde nichts gelöscht.");
        host_.AbortSession(IsOkReply(reply) ? text : refusalText(text, reply));
        return Outcome::Done;
    }
    pop_.Step = StepDeleteWalk;
    return Outcome::Repeat;
}

// One step of the deletion pass; the reply itself is not looked at. Unmarked rows are passed
// over at once, in this same run.
StepMachine::Outcome StepMachine::deletionWalk(const QString&) {
    pop_.MessageIndex += 1;
    if (pop_.MessageIndex > list_.Count()) {
        pop_.Step = StepQuit;
        send(QStringLiteral("QUIT"));
        return Outcome::Done;
    }
    switch (deletion_.Judge(pop_.MessageIndex)) {
    case DeletionPass::Verdict::Skip:
        return Outcome::Repeat;
    case DeletionPass::Verdict::Withhold:
        info(DeletionPass::WithheldLine(deletion_.Number()));
        return Outcome::Repeat;
    case DeletionPass::Verdict::Delete:
        break;
    }
    pop_.Step = StepDele;
    send(QStringLiteral("DELE ") + QString::number(deletion_.Number()));
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::deleReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        // Names the message that failed, not the row, which re-sorting may have moved.
        host_.AbortSession(QStringLiteral("Nachricht ") + QString::number(deletion_.Number()) +
                           QStringLiteral(" ließ sich nicht löschen!"));
        return Outcome::Done;
    }
    info(QStringLiteral("Nachricht wurde gelöscht"));
    deletion_.Deleted(pop_.MessageIndex);
    pop_.Step = StepDeleteWalk;
    return Outcome::Repeat;
}

StepMachine::Outcome StepMachine::quitReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Problem bei der Übernahme der Löschungen."));
        return Outcome::Done;
    }
    info(QStringLiteral("Verbindung wurde abgebaut"));
    // The deleted messages are gone, and with them their marks.
    const QString withheld = deletion_.Finish();
    if (!withheld.isEmpty())
        host_.Inform(withheld);
    host_.LogOnAgain();
    return Outcome::Done;
}

// Each part of the preview as it comes.
StepMachine::Outcome StepMachine::previewPiece(const QString&) {
    info(QStringLiteral("Kopf und etwas Text der Nachricht ") + n() +
         QStringLiteral(" eingelesen"));
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::previewReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return Outcome::Done;
    }
    previewPiece(reply);
    host_.ShowPreview(reply, pop_.MessageIndex);
    return Outcome::Done;
}

// The one door for a command that is not part of a listing sent ahead: nothing else may go out
// while those are on their way, or its reply would be taken for one of theirs.
void StepMachine::send(const QString& command) {
    Q_ASSERT(window_.Idle());
    turnSentAhead_ = false;
    host_.SendCommand(command + CRLF);
}

void StepMachine::info(const QString& text) {
    log_.LogInfo(text);
}

QString StepMachine::n() const {
    return QString::number(pop_.MessageIndex);
}
