// Feeds arbitrary socket data to the reply framer, as the step machine does, and checks what it
// promises of every reply it cuts out. Input: the first byte picks the kind of reply awaited
// (changing after every whole reply by the next byte), then pieces, each one byte of length
// (0 to 255) and that many bytes of data (one character per byte).

#include "session/replyframer.h"
#include "session/replytext.h"

#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

ReplyKind KindOf(uint8_t byte) {
    return ReplyKind(byte % 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    QString gathered;
    ReplyFramer framer(gathered);
    ReplyKind kind = KindOf(data[0]);
    size_t at = 1;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const QString piece = QString::fromLatin1(reinterpret_cast<const char*>(data + at + 1),
                                                  static_cast<qsizetype>(length));
        at += 1 + length;
        QStringView rest(piece);
        if (!framer.SkipStrayLine(rest)) {
            check(rest.isEmpty());
            continue;
        }
        while (!rest.isEmpty()) {
            const qsizetype before = rest.size();
            QString reply;
            const ReplyFramer::Framed framed = framer.Take(rest, kind, reply);
            check(rest.size() <= before);
            check(framer.Gathered().size() <= ReplyFramer::MaxReplyLength);
            if (framed != ReplyFramer::Framed::Whole) {
                check(rest.isEmpty());
                if (framed == ReplyFramer::Framed::Partial)
                    check(IsOkReply(framer.Gathered()) && framer.Gathered().contains(u"\r\n"));
                break;
            }
            if (kind == ReplyKind::SingleLine)
                check(reply.endsWith(QLatin1StringView("\r\n")) &&
                      reply.indexOf(QLatin1StringView("\r\n")) == reply.size() - 2);
            if (kind == ReplyKind::MultiLine)
                check(ReplyComplete(reply) ||
                      (!IsOkReply(reply) &&
                       reply.indexOf(QLatin1StringView("\r\n")) == reply.size() - 2));
            if (kind == ReplyKind::None)
                check(rest.isEmpty());
            framer.NoteStray(rest);
            // The next reply may be of another kind.
            kind = KindOf(static_cast<uint8_t>(reply.size()));
            if (reply.size() % 5 == 0) {
                framer.Reset();
                check(framer.Gathered().isEmpty());
            }
        }
    }
    return 0;
}
