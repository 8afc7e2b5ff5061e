#include "session/stepmachine.h"

#include "list/headerfields.h"
#include "list/messagelist.h"
#include "session/popsession.h"
#include "session/protocollog.h"
#include "session/replytext.h"
#include "session/stephost.h"
#include "session/steps.h"
#include "util/blanks.h"
#include "util/kvsammlung2divfu.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Every entry has a handler, and no step has two entries.
template <class Entry, size_t Count> constexpr bool EachStepOnce(const Entry (&table)[Count]) {
    for (size_t i = 0; i < Count; ++i) {
        if (table[i].handler == nullptr)
            return false;
        for (size_t j = i + 1; j < Count; ++j)
            if (table[i].step == table[j].step)
                return false;
    }
    return true;
}

// The word is the decimal number, without sign or blank.
bool IsNumber(QStringView word, int number) {
    if (word.isEmpty() || !std::all_of(word.begin(), word.end(), [](QChar c) {
            return c.unicode() >= u'0' && c.unicode() <= u'9';
        }))
        return false;
    bool ok = false;
    return word.toInt(&ok) == number && ok;
}

} // namespace

StepMachine::StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log)
    : host_(host)
    , pop_(pop)
    , list_(list)
    , log_(log) {}

// The steps, what makes each one's reply whole, and who judges it. A step that is not listed
// here is unknown: data that arrives in it ends the session.
const StepMachine::StepEntry* StepMachine::entryOf(int step) {
    static constexpr StepEntry Steps[] = {
        {StepIdle, ReplyKind::None, &StepMachine::nothingAsked},
        {StepGreeting, ReplyKind::SingleLine, &StepMachine::greeting},
        {StepUser, ReplyKind::SingleLine, &StepMachine::userReply},
        {StepPass, ReplyKind::SingleLine, &StepMachine::passReply},
        {StepList, ReplyKind::SingleLine, &StepMachine::listReply},
        {StepTop, ReplyKind::MultiLine, &StepMachine::headerReply},
        {StepDeleteWalk, ReplyKind::SingleLine, &StepMachine::deletionWalk},
        {StepDele, ReplyKind::SingleLine, &StepMachine::deleReply},
        {StepQuit, ReplyKind::SingleLine, &StepMachine::quitReply},
        {StepPreview, ReplyKind::MultiLine, &StepMachine::previewReply},
    };
    static_assert(EachStepOnce(Steps), "every step is listed once, with its handler");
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
    pop_.Step = StepGreeting;
}

void StepMachine::BeginDeletionPass() {
    pop_.MessageIndex = 0;
    pop_.Step = StepDeleteWalk;
    send(QStringLiteral("NOOP"));
}

void StepMachine::BeginPreview(int number) {
    pop_.MessageIndex = number;
    pop_.Step = StepPreview;
    send(QStringLiteral("TOP ") + n() + QLatin1Char(' ') + QString::number(PreviewLines));
}

void StepMachine::BeginCommand() {
    partialLine_.clear();
    pop_.ReplyBuffer.clear();
    strayLine_ = false;
    strayLineEndsInCR_ = false;
}

void StepMachine::HandleReply(const QString& chunk) {
    const bool awaited = host_.ReplyAwaited();
    host_.StopReplyTimer();
    log_.LogReceived(chunk);
    if (!entryOf(pop_.Step)) {
        host_.AbortSession(QStringLiteral("Unbekannter Step: ") + QString::number(pop_.Step));
        return;
    }
    // Nothing is asked: whatever the server says now (a farewell before it closes an idle
    // connection, say) answers no request.
    if (!awaited)
        return;

    QStringView data(chunk);
    if (!skipStrayLine(data)) {
        superviseRest();
        return;
    }
    for (;;) {
        QString reply;
        switch (gather(data, reply)) {
        case Gathered::TooLong:
            host_.AbortSession(QStringLiteral("Die Antwort des Servers ist länger als ") +
                               QString::number(MaxReplyLength / (1024 * 1024)) +
                               QStringLiteral(" MB. Die Verbindung wird daher abgebrochen."));
            return;
        case Gathered::Waiting:
            superviseRest();
            return;
        case Gathered::Ready:
            break;
        }
        Outcome outcome;
        while ((outcome = runStep(reply)) == Outcome::Repeat) {
        }
        if (outcome == Outcome::Done)
            break;
        // The step goes on waiting, perhaps for a line later in the same data.
    }
    noteStrayData(data);
}

// The rest of a line that began before the command went out is no part of its reply. Returns
// false when the line has not ended within the data.
bool StepMachine::skipStrayLine(QStringView& data) {
    if (!strayLine_ || data.isEmpty())
        return true;
    qsizetype end = -1;
    if (strayLineEndsInCR_ && data.front() == QLatin1Char('\n')) {
        end = 1;
    } else if (const qsizetype at = data.indexOf(CRLF); at >= 0) {
        end = at + 2;
    }
    if (end < 0) {
        strayLineEndsInCR_ = data.back() == QLatin1Char('\r');
        data = {};
        return false;
    }
    strayLine_ = false;
    strayLineEndsInCR_ = false;
    data = data.sliced(end);
    return true;
}

// What follows a whole reply in the same data was sent before the next command: it is no
// answer to that command, and neither is the rest of a line it begins. After QUIT the session
// has connected anew, and nothing of the old connection carries over to the new one.
void StepMachine::noteStrayData(QStringView rest) {
    if (rest.isEmpty() || rest.endsWith(CRLF) || !host_.ReplyAwaited() || pop_.Step == StepGreeting)
        return;
    strayLine_ = true;
    strayLineEndsInCR_ = rest.back() == QLatin1Char('\r');
}

// Takes from data what the step needs to judge its reply. Returns Waiting to wait for more;
// data keeps what follows the reply.
//
// A single-line reply is its first line. A line that never ends is kept to its first
// MaxLineLength characters (and its last, which may be the CR of the line end). A multi-line
// reply is gathered in ReplyBuffer up to its dot line; the step judges its status as soon as
// the first line is whole.
StepMachine::Gathered StepMachine::gather(QStringView& data, QString& reply) {
    const std::optional<ReplyKind> kind = ReplyKindOf(pop_.Step);
    if (kind == ReplyKind::MultiLine) {
        const qsizetype before = pop_.ReplyBuffer.size();
        const qsizetype searchFrom = std::max<qsizetype>(0, before - 4);
        pop_.ReplyBuffer += data;
        const qsizetype end = pop_.ReplyBuffer.indexOf(QLatin1String("\r\n.\r\n"), searchFrom);
        if (end >= 0) {
            pop_.ReplyBuffer.truncate(end + 5);
            data = data.sliced(end + 5 - before);
        } else {
            data = {};
        }
        if (pop_.ReplyBuffer.size() > MaxReplyLength) {
            pop_.ReplyBuffer.clear();
            return Gathered::TooLong;
        }
        return pop_.ReplyBuffer.contains(CRLF) ? Gathered::Ready : Gathered::Waiting;
    }
    if (kind == ReplyKind::SingleLine) {
        const qsizetype before = partialLine_.size();
        partialLine_ += data;
        const qsizetype end = partialLine_.indexOf(CRLF, std::max<qsizetype>(0, before - 1));
        if (end >= 0) {
            reply = partialLine_.left(end + 2);
            data = data.sliced(end + 2 - before);
            partialLine_.clear();
            return Gathered::Ready;
        }
        data = {};
        if (partialLine_.size() > MaxLineLength)
            partialLine_ = partialLine_.left(MaxLineLength - 1) + partialLine_.back();
        return Gathered::Waiting;
    }
    reply = data.toString();
    data = {};
    return Gathered::Ready;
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
    pop_.Step = StepUser;
    send(QStringLiteral("USER ") + pop_.MailboxName);
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::userReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Postfach nicht bekannt."));
        return Outcome::Done;
    }
    info(QStringLiteral("Postfachname akzeptiert"));
    pop_.Step = StepPass;
    send(QStringLiteral("PASS ") + pop_.Password);
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::passReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(
            QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox wird gerade "
                           "von einem anderen Client benutzt."));
        return Outcome::Done;
    }
    info(QStringLiteral("Passwort akzeptiert"));
    pop_.Step = StepList;
    pop_.MessageIndex = 1;
    send(QStringLiteral("LIST 1"));
    return Outcome::Done;
}

// A LIST is answered by the scan listing of the message asked for, or refused. A positive
// line without that listing (a bare "+OK", a status text, another message's listing) answers
// some other request or none: it is no refusal, and the step waits on for the listing.
StepMachine::Outcome StepMachine::listReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        endOfList();
        return Outcome::Done;
    }
    const QStringList fields = TrimBlanks(StripLineEnd(reply)).split(QLatin1Char(' '));
    if (fields.size() < 2 || !IsNumber(fields[1], pop_.MessageIndex))
        return Outcome::NotThisReply;
    using KVSAMMLUNG2DIVFU::HexText;
    const int index = pop_.MessageIndex;
    if (index > listLimit_) {
        host_.AbortSession(QStringLiteral("Der Server meldet mehr als ") +
                           QLocale(QLocale::German).toString(listLimit_) +
                           QStringLiteral(" Nachrichten. So viele hat kein echtes Postfach; das "
                                          "Einlesen wird daher abgebrochen."));
        return Outcome::Done;
    }
    info(QStringLiteral("Info über Nachricht ") + n() + QStringLiteral(" eingelesen"));
    // The number the server repeats is not used: the row is the message that was asked for.
    const int size = LeadingNumber(fields.last());
    const QString number = n();
    // The next command goes out first: the server works on it while the row is filled in.
    pop_.Step = StepTop;
    send(QStringLiteral("TOP ") + number + QStringLiteral(" 0"));
    list_.AddRow(index, number);
    list_.SetSubItem(index, MessageRow::NumberSortKey, HexText(index, 8));
    list_.SetSubItem(index, MessageRow::Size, QString::number(size));
    list_.SetSubItem(index, MessageRow::SizeSortKey, HexText(size, 8));
    host_.ListGrew(list_.Count());
    return Outcome::Done;
}

// The server refuses the first number past the last message: the list is complete, and the
// connection rests in this step.
void StepMachine::endOfList() {
    info(QStringLiteral("Ende der Nachrichtenliste erreicht (Trotz ''-ERR'' ist dies KEIN "
                        "Fehler!)"));
    host_.ShowStatus(QStringLiteral("Konto komplett eingelesen"));
    host_.StopReplyTimer();
    host_.ListEnded();
}

// The reply is gathered in ReplyBuffer.
StepMachine::Outcome StepMachine::headerReply(const QString&) {
    if (!IsOkReply(pop_.ReplyBuffer)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return Outcome::Done;
    }
    info(QStringLiteral("Kopf der Nachricht ") + n() + QStringLiteral(" eingelesen"));
    if (!ReplyComplete(pop_.ReplyBuffer)) {
        superviseRest();
        return Outcome::Done;
    }
    // The next command goes out first: the server works on it while the header is read. The
    // reply is taken along, as sending clears the buffer. The header ends at the first empty
    // line: what a server sends after it is body text.
    const QString reply = std::exchange(pop_.ReplyBuffer, QString());
    const int index = pop_.MessageIndex;
    pop_.Step = StepList;
    pop_.MessageIndex += 1;
    send(QStringLiteral("LIST ") + n());
    TakeHeaderFields(list_, index, reply);
    return Outcome::Done;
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
    if (!list_.IsChecked(pop_.MessageIndex))
        return Outcome::Repeat;
    // The number comes from the row's text: a re-sorted list still deletes the right message.
    deletedNumber_ = LeadingNumber(list_.RowText(pop_.MessageIndex));
    pop_.Step = StepDele;
    send(QStringLiteral("DELE ") + QString::number(deletedNumber_));
    return Outcome::Done;
}

StepMachine::Outcome StepMachine::deleReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        // Names the message that failed, not the row, which re-sorting may have moved.
        host_.AbortSession(QStringLiteral("Nachricht ") + QString::number(deletedNumber_) +
                           QStringLiteral(" ließ sich nicht löschen!"));
        return Outcome::Done;
    }
    info(QStringLiteral("Nachricht wurde gelöscht"));
    pop_.Step = StepDeleteWalk;
    return Outcome::Repeat;
}

StepMachine::Outcome StepMachine::quitReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Problem bei der Übernahme der Löschungen."));
        return Outcome::Done;
    }
    info(QStringLiteral("Verbindung wurde abgebaut"));
    host_.ConnectSession();
    return Outcome::Done;
}

// The reply is gathered in ReplyBuffer.
StepMachine::Outcome StepMachine::previewReply(const QString&) {
    if (!IsOkReply(pop_.ReplyBuffer)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return Outcome::Done;
    }
    info(QStringLiteral("Kopf und etwas Text der Nachricht ") + n() +
         QStringLiteral(" eingelesen"));
    if (!ReplyComplete(pop_.ReplyBuffer)) {
        superviseRest();
        return Outcome::Done;
    }
    const QString preview = pop_.ReplyBuffer;
    pop_.ReplyBuffer.clear();
    host_.ShowPreview(preview, pop_.MessageIndex);
    return Outcome::Done;
}

void StepMachine::send(const QString& command) {
    host_.SendCommand(command + CRLF);
}

void StepMachine::info(const QString& text) {
    log_.LogInfo(text);
}

QString StepMachine::n() const {
    return QString::number(pop_.MessageIndex);
}
