#include "mail/messagebytes.h"

#include <QByteArrayView>
#include <QSet>
#include <QStringEncoder>

#include <glib.h>

#include <algorithm>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView WithoutLineEnd(QByteArrayView line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// "Name:" or "Name :" (RFC 5322's field name, printable characters without ":").
qsizetype FieldNameEnd(QByteArrayView line) {
    qsizetype end = 0;
    while (end < line.size() && line[end] > ' ' && line[end] < 127 && line[end] != ':')
        ++end;
    qsizetype colon = end;
    while (colon < line.size() && IsBlank(line[colon]))
        ++colon;
    return end > 0 && colon < line.size() && line[colon] == ':' ? end : -1;
}

// The value of the first boundary parameter in a header line, empty without one.
QByteArray BoundaryIn(QByteArrayView line) {
    static const QByteArrayView name("boundary=");
    qsizetype at = QByteArrayView(line).toByteArray().toLower().indexOf(name.toByteArray());
    if (at < 0)
        return {};
    at += name.size();
    const bool quoted = at < line.size() && line[at] == '"';
    if (quoted)
        ++at;
    qsizetype end = at;
    while (end < line.size() &&
           (quoted ? line[end] != '"' : !IsBlank(line[end]) && line[end] != ';'))
        ++end;
    return line.sliced(at, end - at).toByteArray();
}

// "text" alone or before parameters: the value of a Content-Type field, blanks before it.
bool IsTextWithoutSubtype(QByteArrayView value) {
    while (!value.isEmpty() && IsBlank(value.front()))
        value = value.sliced(1);
    if (value.size() < 4 || value.first(4).compare("text", Qt::CaseInsensitive) != 0)
        return false;
    return value.size() == 4 || IsBlank(value[4]) || value[4] == ';';
}

// The Content-Type line with "/plain" after its "text".
QByteArray WithPlainSubtype(QByteArrayView line, qsizetype valueStart) {
    qsizetype at = valueStart;
    while (IsBlank(line[at]))
        ++at;
    return line.first(at + 4).toByteArray() + "/plain" + line.sliced(at + 4).toByteArray();
}

enum class BoundaryLine { None, Delimiter, Close };

// Shapes the message line by line (see MessageForParser()).
class Shaper {
public:
    explicit Shaper(ParsableMessage& message)
        : message_(message)
        , bytes_(message.storage.get()) {}

    // Takes the next line of the message, its line end included; false once the message is
    // cut.
    bool add(QByteArrayView line) {
        const QByteArrayView text = WithoutLineEnd(line);
        if (inHeader_ && takenAsHeaderLine(line, text))
            return !message_.cut;
        if (text.startsWith("--")) {
            comparisons_ += boundaries_.size();
            if (comparisons_ > MaxBoundaryComparisons)
                return cut();
        }
        const BoundaryLine boundary = boundaryLine(text);
        if (boundary != BoundaryLine::None) {
            if (++boundaryLines_ > MaxBoundaryLines)
                return cut();
            inHeader_ = boundary == BoundaryLine::Delimiter; // a part's header follows
            inField_ = false;
        }
        append(line);
        return true;
    }

private:
    void append(QByteArrayView bytes) {
        g_byte_array_append(bytes_, reinterpret_cast<const guint8*>(bytes.data()),
                            static_cast<guint>(bytes.size()));
    }

    // Takes a line of a header (and says so), or ends the header before a line that is no
    // header field (and leaves the line to the body).
    bool takenAsHeaderLine(QByteArrayView line, QByteArrayView text) {
        if (text.isEmpty()) {
            inHeader_ = false;
            append(line);
            return true;
        }
        const bool continued = inField_ && IsBlank(text[0]);
        const qsizetype nameEnd = continued ? -1 : FieldNameEnd(text);
        if ((!continued && nameEnd < 0) || boundaryLine(text) != BoundaryLine::None) {
            append("\r\n");
            inHeader_ = false;
            return false;
        }
        inField_ = true;
        if (continued) {
            if (inContentType_)
                declare(BoundaryIn(text));
            if (!message_.cut)
                append(line);
            return true;
        }
        inContentType_ = text.first(nameEnd).compare("Content-Type", Qt::CaseInsensitive) == 0;
        if (!inContentType_) {
            append(line);
            return true;
        }
        declare(BoundaryIn(text));
        const qsizetype valueStart = text.indexOf(':', nameEnd) + 1;
        if (message_.cut)
            return true;
        if (IsTextWithoutSubtype(text.sliced(valueStart)))
            append(WithPlainSubtype(line, valueStart));
        else
            append(line);
        return true;
    }

    // Keeps a boundary declared; cuts the message when there are too many.
    void declare(const QByteArray& boundary) {
        if (boundary.isEmpty() || boundaries_.contains(boundary))
            return;
        if (boundaries_.size() >= MaxBoundaries)
            cut();
        else
            boundaries_.insert(boundary);
    }

    // Whether the line is "--" and a boundary declared so far, or that and "--" (the close).
    BoundaryLine boundaryLine(QByteArrayView text) const {
        if (!text.startsWith("--") || boundaries_.isEmpty())
            return BoundaryLine::None;
        QByteArrayView rest = text.sliced(2);
        while (!rest.isEmpty() && IsBlank(rest.back()))
            rest.chop(1);
        if (boundaries_.contains(rest.toByteArray()))
            return BoundaryLine::Delimiter;
        if (rest.endsWith("--") && boundaries_.contains(rest.chopped(2).toByteArray()))
            return BoundaryLine::Close;
        return BoundaryLine::None;
    }

    bool cut() {
        message_.cut = true;
        return false;
    }

    ParsableMessage& message_;
    GByteArray* bytes_;
    QSet<QByteArray> boundaries_;
    int boundaryLines_ = 0;
    qint64 comparisons_ = 0;     // lines starting with "--" times the boundaries declared then
    bool inHeader_ = true;       // the lines are a header's
    bool inField_ = false;       // a header field has begun (a continuation line may follow)
    bool inContentType_ = false; // the field is Content-Type
};

} // namespace

// Each line is turned into bytes on its own, in a buffer used again for the next: the reply is
// never copied whole before the copy that GMime reads.
ParsableMessage MessageForParser(const QString& reply) {
    const QStringView text(reply);
    qsizetype at = text.indexOf(u"\r\n");
    at = at < 0 ? text.size() : at + 2;
    qsizetype end = text.size();
    if (text.endsWith(u"\r\n.\r\n"))
        end -= 3;
    ParsableMessage message;
    message.storage.reset(
        g_byte_array_sized_new(static_cast<guint>(std::max<qsizetype>(0, end - at))),
        g_byte_array_unref);
    Shaper shaper(message);
    QStringEncoder latin1(QStringConverter::Latin1);
    QByteArray line;
    while (at < end) {
        qsizetype lineEnd = text.indexOf(u'\n', at);
        lineEnd = lineEnd < 0 || lineEnd >= end ? end : lineEnd + 1;
        const bool stuffed = lineEnd - at > 1 && text[at] == u'.' && text[at + 1] == u'.';
        const QStringView lineText =
            text.sliced(at + (stuffed ? 1 : 0), lineEnd - at - (stuffed ? 1 : 0));
        at = lineEnd;
        line.resize(lineText.size());
        latin1.appendToBuffer(line.data(), lineText);
        if (!shaper.add(line))
            break;
    }
    message.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(message.storage->data),
                                            static_cast<qsizetype>(message.storage->len));
    return message;
}
