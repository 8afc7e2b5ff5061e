#include "session/stepmachine.h"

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
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool IsMultiLineStep(int step) {
    return step == StepTop || step == StepPreview;
}

bool IsSingleLineStep(int step) {
    return (step >= StepGreeting && step <= StepList) ||
           (step >= StepDeleteWalk && step <= StepQuit);
}

} // namespace

StepMachine::StepMachine(StepHost& host, PopSession& pop, MessageList& list, ProtocolLog& log)
    : host_(host)
    , pop_(pop)
    , list_(list)
    , log_(log) {}

void StepMachine::BeginCommand() {
    partialLine_.clear();
    pop_.ReplyBuffer.clear();
}

void StepMachine::HandleReply(const QString& chunk) {
    replyAwaited_ = host_.ReplyAwaited();
    host_.StopReplyTimer();
    log_.LogReceived(chunk);
    // A multi-line reply that has ended takes nothing more: what a server sends after a
    // preview (such as its inactivity notice) belongs to no request.
    if (IsMultiLineStep(pop_.Step) && !replyAwaited_)
        return;

    QString reply;
    const bool ready = gather(chunk, reply);
    if (pop_.ReplyBuffer.size() > MaxReplyLength) {
        pop_.ReplyBuffer.clear();
        host_.AbortSession(QStringLiteral("Die Antwort des Servers ist länger als ") +
                           QString::number(MaxReplyLength / (1024 * 1024)) +
                           QStringLiteral(" MB. Die Verbindung wird daher abgebrochen."));
        return;
    }
    if (!ready) {
        superviseRest();
        return;
    }
    while (runStep(reply)) {
    }
}

// Collects chunks until the step can judge them. Returns false to wait for more.
//
// A single-line reply is its first line: anything after its CR LF in the same data belongs to
// no request, and taking it along would let a stray line decide the reply (a size from the
// wrong line, say). A line that never ends is kept to its first MaxLineLength characters (and
// its last, which may be the CR of the line end). A multi-line reply ends with its dot line;
// what follows is left alone in the same way.
bool StepMachine::gather(const QString& chunk, QString& reply) {
    if (IsMultiLineStep(pop_.Step)) {
        const qsizetype searchFrom = std::max<qsizetype>(0, pop_.ReplyBuffer.size() - 4);
        pop_.ReplyBuffer += chunk;
        const qsizetype end = pop_.ReplyBuffer.indexOf(QLatin1String("\r\n.\r\n"), searchFrom);
        if (end >= 0)
            pop_.ReplyBuffer.truncate(end + 5);
        if (pop_.ReplyBuffer.contains(CRLF))
            return true;
    } else if (IsSingleLineStep(pop_.Step)) {
        partialLine_ += chunk;
        const qsizetype end = partialLine_.indexOf(CRLF);
        if (end >= 0) {
            reply = partialLine_.left(end + 2);
            partialLine_.clear();
            return true;
        }
        if (partialLine_.size() > MaxLineLength)
            partialLine_ = partialLine_.left(MaxLineLength - 1) + partialLine_.back();
    } else {
        reply = chunk;
        return true;
    }
    return false;
}

// The wait for the rest of an awaited reply is supervised like the wait for its beginning, so
// a server that stalls in the middle of a reply meets the time-out.
void StepMachine::superviseRest() {
    if (replyAwaited_)
        host_.ContinueReplyTimer();
}

// Handles the reply in the current step. True sets the repeat mark: the (new) step runs at
// once with the same reply.
bool StepMachine::runStep(const QString& reply) {
    switch (pop_.Step) {
    case StepIdle:
        return false;
    case StepGreeting:
        greeting(reply);
        return false;
    case StepUser:
        userReply(reply);
        return false;
    case StepPass:
        passReply(reply);
        return false;
    case StepList:
        listReply(reply);
        return false;
    case StepTop:
        headerReply();
        return false;
    case StepDeleteWalk:
        return deletionWalk();
    case StepDele:
        return deleReply(reply);
    case StepQuit:
        quitReply(reply);
        return false;
    case StepPreview:
        previewReply();
        return false;
    default:
        host_.AbortSession(QStringLiteral("Unbekannter Step: ") + QString::number(pop_.Step));
        return false;
    }
}

void StepMachine::greeting(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Host antwortet nicht"));
        return;
    }
    info(QStringLiteral("Verbindung zum Server steht"));
    pop_.Step = StepUser;
    send(QStringLiteral("USER ") + pop_.MailboxName);
}

void StepMachine::userReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Postfach nicht bekannt."));
        return;
    }
    info(QStringLiteral("Postfachname akzeptiert"));
    pop_.Step = StepPass;
    send(QStringLiteral("PASS ") + pop_.Password);
}

void StepMachine::passReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(
            QStringLiteral("Postfach und/oder Passwort nicht korrekt - oder Mailbox wird gerade "
                           "von einem anderen Client benutzt."));
        return;
    }
    info(QStringLiteral("Passwort akzeptiert"));
    pop_.Step = StepList;
    pop_.MessageIndex = 1;
    send(QStringLiteral("LIST 1"));
}

void StepMachine::listReply(const QString& reply) {
    const QStringList fields = StripLineEnd(reply).split(QLatin1Char(' '));
    if (!IsOkReply(reply) || fields.size() < 2) {
        endOfList();
        return;
    }
    // A line while the connection rests answers no LIST: it adds no row and asks for nothing.
    if (!replyAwaited_)
        return;
    using KVSAMMLUNG2DIVFU::HexText;
    const int index = pop_.MessageIndex;
    if (index > listLimit_) {
        host_.AbortSession(QStringLiteral("Der Server meldet mehr als ") +
                           QLocale(QLocale::German).toString(listLimit_) +
                           QStringLiteral(" Nachrichten. So viele hat kein echtes Postfach; das "
                                          "Einlesen wird daher abgebrochen."));
        return;
    }
    info(QStringLiteral("Info über Nachricht ") + n() + QStringLiteral(" eingelesen"));
    // The number the server repeats is not used: the row is the message that was asked for.
    const int size = LeadingNumber(fields.last());
    const QString number = n();
    // The next command goes out first: the server works on it while the row is filled in.
    pop_.Step = StepTop;
    send(QStringLiteral("TOP ") + number + QStringLiteral(" 0"));
    list_.AddRow(index, number);
    list_.SetSubItem(index, 7, HexText(index, 8));
    list_.SetSubItem(index, 5, QString::number(size));
    list_.SetSubItem(index, 8, HexText(size, 8));
    host_.ListGrew(list_.Count());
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

void StepMachine::headerReply() {
    if (!IsOkReply(pop_.ReplyBuffer)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return;
    }
    info(QStringLiteral("Kopf der Nachricht ") + n() + QStringLiteral(" eingelesen"));
    if (!ReplyComplete(pop_.ReplyBuffer)) {
        superviseRest();
        return;
    }
    // The next command goes out first: the server works on it while the header is read. The
    // reply is taken along, as sending clears the buffer. The header ends at the first empty
    // line: what a server sends after it is body text.
    const QString reply = std::exchange(pop_.ReplyBuffer, QString());
    const int index = pop_.MessageIndex;
    pop_.Step = StepList;
    pop_.MessageIndex += 1;
    send(QStringLiteral("LIST ") + n());
    // One pass over the lines; a field given twice takes its last line.
    const qsizetype headerEnd = reply.indexOf(QLatin1StringView("\r\n\r\n"));
    const QStringView text = QStringView(reply).first(headerEnd < 0 ? reply.size() : headerEnd);
    for (qsizetype at = 0; at <= text.size();) {
        // The next CR LF; a lone CR belongs to its line.
        qsizetype end = at;
        for (;;) {
            end = text.indexOf(QLatin1Char('\r'), end);
            if (end < 0 || end + 1 >= text.size()) {
                end = text.size();
                break;
            }
            if (text[end + 1] == QLatin1Char('\n'))
                break;
            ++end;
        }
        takeHeaderLine(text.sliced(at, end - at), index);
        at = end + 2;
    }
}

// The header line's field, if it is one the list shows. The names differ in their first
// letter, so at most one can match.
void StepMachine::takeHeaderLine(QStringView line, int position) {
    struct Field {
        QLatin1StringView prefix;
        int subItem;
    };
    static constexpr Field Fields[] = {{QLatin1StringView("subject: "), 3},
                                       {QLatin1StringView("from: "), 1},
                                       {QLatin1StringView("to: "), 2},
                                       {QLatin1StringView("date: "), 4}};
    if (line.isEmpty())
        return;
    const char16_t first = line.front().toCaseFolded().unicode();
    for (const Field& field : Fields) {
        if (first != field.prefix.front().unicode())
            continue;
        if (line.startsWith(field.prefix, Qt::CaseInsensitive))
            setHeaderField(line.sliced(field.prefix.size()), position, field.subItem);
        return;
    }
}

void StepMachine::setHeaderField(QStringView value, int position, int subItem) {
    // Blanks at both ends go before the text is copied.
    QString text = TrimBlanks(value).toString();
    if (subItem == 1 || subItem == 2)
        text = ExtractAddress(text);
    list_.SetSubItem(position, subItem, text);
}

// One step of the deletion pass; the reply itself is not looked at. Unmarked rows are passed
// over at once, in this same run.
bool StepMachine::deletionWalk() {
    pop_.MessageIndex += 1;
    if (pop_.MessageIndex > list_.Count()) {
        pop_.Step = StepQuit;
        send(QStringLiteral("QUIT"));
        return false;
    }
    if (!list_.IsChecked(pop_.MessageIndex))
        return true;
    // The number comes from the row's text: a re-sorted list still deletes the right message.
    deletedNumber_ = LeadingNumber(list_.RowText(pop_.MessageIndex));
    pop_.Step = StepDele;
    send(QStringLiteral("DELE ") + QString::number(deletedNumber_));
    return false;
}

bool StepMachine::deleReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        // Names the message that failed, not the row, which re-sorting may have moved.
        host_.AbortSession(QStringLiteral("Nachricht ") + QString::number(deletedNumber_) +
                           QStringLiteral(" ließ sich nicht löschen!"));
        return false;
    }
    info(QStringLiteral("Nachricht wurde gelöscht"));
    pop_.Step = StepDeleteWalk;
    return true;
}

void StepMachine::quitReply(const QString& reply) {
    if (!IsOkReply(reply)) {
        host_.AbortSession(QStringLiteral("Problem bei der Übernahme der Löschungen."));
        return;
    }
    info(QStringLiteral("Verbindung wurde abgebaut"));
    host_.ConnectSession();
}

void StepMachine::previewReply() {
    if (!IsOkReply(pop_.ReplyBuffer)) {
        host_.AbortSession(QStringLiteral("TOP nicht OK"));
        return;
    }
    info(QStringLiteral("Kopf und etwas Text der Nachricht ") + n() +
         QStringLiteral(" eingelesen"));
    if (!ReplyComplete(pop_.ReplyBuffer)) {
        superviseRest();
        return;
    }
    const QString preview = pop_.ReplyBuffer;
    pop_.ReplyBuffer.clear();
    host_.ShowPreview(preview, pop_.MessageIndex);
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
