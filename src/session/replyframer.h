#pragma once

#include <QString>
#include <QStringView>

// What makes an awaited reply whole.
enum class ReplyKind {
    None,       // nothing is asked: whatever arrives is taken as it comes
    SingleLine, // a status line ending in CR LF
    MultiLine,  // a status line and text up to the final dot line
};

// Cuts whole replies out of the socket's data, however the network splits them, by the kind of
// reply awaited. Surface: Take() gives the next reply from the data, or says what is still
// missing; SkipStrayLine() and NoteStray() keep the rest of a line that answers no request out
// of the next reply; Reset() forgets everything when a new command goes out.
//
// A single-line reply is its first line. A line that never ends is kept to its first
// MaxLineLength characters (and its last, which may be the CR of the line end). A multi-line
// reply is gathered up to its final dot line; a refusal is its status line alone, as what
// follows it answers the next command. A multi-line reply longer than MaxReplyLength is not
// kept.
class ReplyFramer {
public:
    enum class Framed {
        Whole,   // the reply is whole; the data keeps what follows it
        Partial, // a multi-line reply's positive status line has come, its end not yet: Gathered()
                 // holds it so far
        Waiting, // not even the status line has come
        TooLong, // the multi-line reply passed MaxReplyLength; what was gathered is gone
    };

    static constexpr int MaxLineLength = 8192;
    static constexpr int MaxReplyLength = 16 * 1024 * 1024;

    // gathered is where a multi-line reply grows (the session record's ReplyBuffer).
    explicit ReplyFramer(QString& gathered)
        : gathered_(gathered) {}

    // Takes from data what the awaited reply needs; data keeps what follows a whole reply.
    Framed Take(QStringView& data, ReplyKind kind, QString& reply);
    const QString& Gathered() const { return gathered_; }

    // The rest of a line that began before the command went out is no part of its reply: it is
    // taken off the data. False when that line has not ended within the data.
    bool SkipStrayLine(QStringView& data);
    // What followed a whole reply in the same data begins a line that is no reply to the next
    // command, unless it ends with its line.
    void NoteStray(QStringView rest);
    // A new command or connection: nothing gathered so far counts.
    void Reset();

private:
    QString& gathered_;
    qsizetype statusEnd_ = -1;       // where the gathered reply's status line ends; -1 before
    QString partialLine_;            // a single-line reply whose CR LF has not arrived yet
    bool strayLine_ = false;         // a line that answers no request has begun and not yet ended
    bool strayLineEndsInCR_ = false; // ... and its last character so far is a CR
};
