/*
 * Cuts replies out of socket data by the kind awaited, keeping state between calls: a single-line
 * reply grows in partialLine_, a multi-line one in the shared gathered_ buffer, with statusEnd_
 * marking its status line, and two flags follow a stray line. Take() consumes from the caller's
 * view and leaves what follows a whole reply in it.
 */
#include "session/replyframer.h"

#include "session/replytext.h"

#include <algorithm>
#include <utility>

namespace {

const QLatin1StringView CRLF("\r\n");

} // namespace

ReplyFramer::Framed ReplyFramer::Take(QStringView& data, ReplyKind kind, QString& reply) {
    if (kind == ReplyKind::MultiLine) {
        const qsizetype before = gathered_.size();
        // Starting four characters back finds a CR LF "." CR LF end mark split across two pieces.
        const qsizetype searchFrom = std::max<qsizetype>(0, before - 4);
        gathered_ += data;
        // The status line's end is looked for in the new data only (and the CR before it), so
        // a status line that keeps coming costs each piece its own length.
        if (statusEnd_ < 0) {
            statusEnd_ = gathered_.indexOf(CRLF, std::max<qsizetype>(0, before - 1));
            if (statusEnd_ >= 0 && !IsOkReply(gathered_)) {
                gathered_.truncate(statusEnd_ + 2);
                // The data view begins at gathered_ index before, so gathered_ index statusEnd_ +
                // 2 is data index statusEnd_ + 2 - before; e.g. before 3 ("-ER") and data "R
                // x\r\nnext": the status line ends at 6, and data keeps "next".
                data = data.sliced(statusEnd_ + 2 - before);
                statusEnd_ = -1;
                reply = std::exchange(gathered_, QString());
                return Framed::Whole;
            }
        }
        const qsizetype end = gathered_.indexOf(QLatin1StringView("\r\n.\r\n"), searchFrom);
        if (end >= 0) {
            gathered_.truncate(end + 5);
            data = data.sliced(end + 5 - before);
        } else {
            data = {};
        }
        // The check comes after the truncation, so a reply that ends within the limit is kept even
        // when more data followed it.
        if (gathered_.size() > MaxReplyLength) {
            gathered_.clear();
            statusEnd_ = -1;
            return Framed::TooLong;
        }
        if (statusEnd_ < 0)
            return Framed::Waiting;
        if (end < 0)
            return Framed::Partial;
        statusEnd_ = -1;
        reply = std::exchange(gathered_, QString());
        return Framed::Whole;
    }
    if (kind == ReplyKind::SingleLine) {
        const qsizetype before = partialLine_.size();
        partialLine_ += data;
        const qsizetype end = partialLine_.indexOf(CRLF, std::max<qsizetype>(0, before - 1));
        if (end >= 0) {
            reply = partialLine_.left(end + 2);
            data = data.sliced(end + 2 - before);
            partialLine_.clear();
            return Framed::Whole;
        }
        data = {};
        if (partialLine_.size() > MaxLineLength)
            partialLine_ = partialLine_.left(MaxLineLength - 1) + partialLine_.back();
        return Framed::Waiting;
    }
    reply = data.toString();
    data = {};
    return Framed::Whole;
}

bool ReplyFramer::SkipStrayLine(QStringView& data) {
    if (!strayLine_ || data.isEmpty())
        return true;
    qsizetype end = -1;
    // A CR at the end of the previous piece and an LF opening this one close the line at index 1.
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

void ReplyFramer::NoteStray(QStringView rest) {
    if (rest.isEmpty() || rest.endsWith(CRLF))
        return;
    strayLine_ = true;
    strayLineEndsInCR_ = rest.back() == QLatin1Char('\r');
}

// The shared gathered_ buffer is emptied too, not only this object's own state.
void ReplyFramer::Reset() {
    partialLine_.clear();
    gathered_.clear();
    statusEnd_ = -1;
    strayLine_ = false;
    strayLineEndsInCR_ = false;
}
