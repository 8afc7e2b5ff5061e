#include "session/protocollog.h"

#include "session/sizetext.h"

#include <algorithm>

void ProtocolLog::AppendLog(const QString& text, const QColor& colour) {
    if (text.isEmpty())
        return;
    text_ += text;
    if (!runs_.isEmpty() && runs_.last().colour == colour)
        runs_.last().length += text.size();
    else
        runs_.append({static_cast<int>(text.size()), colour});
    emit appended(text, colour);

    if (text_.size() > LogLimit)
        cut();
}

void ProtocolLog::LogInfo(const QString& text) {
    AppendLog(QStringLiteral("     [ ") + text + QStringLiteral(" ]\r\n\r\n"), black());
}

void ProtocolLog::LogReceived(const QString& chunk) {
    AppendLog(QStringLiteral("<-- RECEIVED: ") + chunk, blue());
}

QColor ProtocolLog::colourAt(int position) const {
    for (const Run& run : runs_) {
        if (position < run.length)
            return run.colour;
        position -= run.length;
    }
    return QColor();
}

// Replaces the oldest part by a notice: CutLength characters, or as many more as it takes to
// bring the log back to LogLimit, so one huge entry is cut down at once instead of being kept
// whole. The notice takes the colour of the text it replaces, as a replaced selection does in
// a text control.
void ProtocolLog::cut() {
    const QString notice = QStringLiteral("[Protokoll auf ca. ") + SizeText(LogLimit, 0, false) +
                           QStringLiteral(" gekürzt ...]\r\n");
    const QColor noticeColour = runs_.first().colour;

    const int removed = std::max<int>(CutLength, int(text_.size()) - LogLimit);
    // A fresh string: a huge entry's storage goes now, not with the next append.
    text_ = notice + text_.mid(removed);
    int toDrop = removed;
    while (toDrop > 0) {
        Run& first = runs_.first();
        if (first.length <= toDrop) {
            toDrop -= first.length;
            runs_.removeFirst();
        } else {
            first.length -= toDrop;
            toDrop = 0;
        }
    }
    if (!runs_.isEmpty() && runs_.first().colour == noticeColour)
        runs_.first().length += notice.size();
    else
        runs_.prepend({static_cast<int>(notice.size()), noticeColour});
    emit cutAway(removed, notice, noticeColour);
}
