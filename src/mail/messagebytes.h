#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct _GByteArray; // GLib's GByteArray

// A TOP answer made into the message that GMime parses, in one pass over its lines: the status
// line and the final dot line go, dot-stuffing is undone, and the message is shaped as a
// standard MIME reader reads it where GMime would read it otherwise:
// - a header (the message's or a part's) that is not ended by an empty line ends at the first
//   line that is no header field, or at a boundary line: the empty line is put in;
// - "Content-Type: text" without a subtype reads as text/plain (RFC 2045, 5.2);
// - the message ends before the (MaxBoundaries + 1)-th multipart boundary declared, the
//   (MaxBoundaryLines + 1)-th boundary line, or the line starting with "--" that brings the
//   boundaries compared with such lines past MaxBoundaryComparisons: GMime compares each line
//   starting with "--" with every boundary open and makes an object of every part, and a
//   server can send hundreds of thousands of them.
// The bytes are kept in a GLib byte array (storage) that GMime's memory stream can read in
// place; bytes is a view of it, valid while the message lives.
struct ParsableMessage {
    std::shared_ptr<_GByteArray> storage;
    QByteArray bytes;
    bool cut = false; // too deep a nesting or too many parts; the bytes end before them
};
ParsableMessage MessageForParser(const QString& reply);

inline constexpr int MaxBoundaries = 1000;
inline constexpr int MaxBoundaryLines = 5000;
inline constexpr qint64 MaxBoundaryComparisons = 2000 * 1000;
