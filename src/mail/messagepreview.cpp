#include "mail/messagepreview.h"

#include "mail/charsettext.h"
#include "mail/gmimeoptions.h"
#include "mail/htmltext.h"
#include "mail/mailtext.h"
#include "mail/messagebytes.h"
#include "mail/mimeparts.h"
#include "util/visibletext.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// A head field's value is decoded as far as one line of the view shows it.
constexpr qsizetype ShownFieldLength = 2000;

QString HeaderLine(GMimeObject* message, const char* name, const char* label) {
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(message), name);
    if (!header)
        return {};
    QString raw = QString::fromLatin1(g_mime_header_get_raw_value(header));
    raw.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); // unfolded
    return QLatin1String(label) + QLatin1Char(' ') +
           ReadableHeaderText(raw.trimmed(), ShownFieldLength) + QLatin1Char('\n');
}

// The most bytes of a part read for the view: it shows at most MaxViewLength characters, and
// no character takes more than four bytes (HTML may take more, and is then shown shortened).
constexpr qsizetype MaxPartBytes = 4 * MaxViewLength;

// Replaces each CR LF from start on by LF, in place.
void WithLfAfter(QString& text, qsizetype start) {
    QChar* chars = text.data();
    qsizetype kept = start;
    for (qsizetype at = start; at < text.size(); ++at)
        if (chars[at] != u'\r' || at + 1 == text.size() || chars[at + 1] != u'\n')
            chars[kept++] = chars[at];
    text.truncate(kept);
}

// Appends the part's text: the part may be megabytes, so a plain text goes straight into the
// text, never through a copy of its own.
void AppendTextOfPart(QString& text, GMimeObject* object) {
    // The content with its transfer encoding undone, read where the stream holds it.
    GPtr<GMimeStream> decoded(g_mime_stream_mem_new());
    if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object)))
        g_mime_data_wrapper_write_to_stream(content, decoded.get());
    const GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded.get()));
    QByteArrayView bytes(reinterpret_cast<const char*>(array->data),
                         static_cast<qsizetype>(array->len));
    const bool cut = bytes.size() > MaxPartBytes;
    if (cut)
        bytes = bytes.first(MaxPartBytes);
    const bool html = IsHtmlPart(object);
    QString htmlText;
    QString& out = html ? htmlText : text;
    const qsizetype start = out.size();
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    // US-ASCII is claimed by mailers that send 8-bit text all the same.
    if (!charset || g_ascii_strcasecmp(charset, "us-ascii") == 0 ||
        !AppendTextInCharset(out, bytes, charset))
        out += EightBitText(bytes);
    WithLfAfter(out, start);
    if (html)
        text += TextOfHtml(htmlText);
    if (cut)
        text += QLatin1Char('\n') + QString::fromUtf8(ViewTextCut);
}

} // namespace

QString ReadableMessageText(const QString& reply) {
    const ParsableMessage parsable = MessageForParser(reply);
    const QByteArray& bytes = parsable.bytes;
    if (bytes.isEmpty())
        return QStringLiteral("( - leer - )");
    GMimeParserOptions* options = MailParserOptions();
    // The stream reads the message's bytes in place; they outlive the parser and the message.
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(parsable.storage.get()));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    if (!message)
        return EightBitText(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));

    auto* object = GMIME_OBJECT(message.get());
    QString text = HeaderLine(object, "From", "Von:") + HeaderLine(object, "To", "An:") +
                   HeaderLine(object, "Subject", "Betreff:") + HeaderLine(object, "Date", "Datum:");
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    GMimeObject* part = body ? FirstTextPart(body) : nullptr;
    if (body)
        for (const QString& line : AttachmentLines(body, part))
            text += line + QLatin1Char('\n');
    text += QLatin1Char('\n');
    if (part)
        AppendTextOfPart(text, part);
    else
        text += QString::fromUtf8(parsable.cut ? TooManyParts : NoTextPart);
    return text;
}
