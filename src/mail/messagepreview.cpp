#include "mail/messagepreview.h"

#include "mail/gmimeoptions.h"
#include "mail/htmltext.h"
#include "mail/mailtext.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// The message as sent: without the status line and the final dot line, dot-stuffing undone.
QByteArray MessageBytes(const QString& reply) {
    QByteArray bytes = reply.toLatin1();
    const qsizetype statusEnd = bytes.indexOf("\r\n");
    bytes.remove(0, statusEnd < 0 ? bytes.size() : statusEnd + 2);
    if (bytes == ".\r\n")
        return {};
    if (bytes.endsWith("\r\n.\r\n"))
        bytes.chop(3);
    QByteArray message;
    message.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const bool stuffed = bytes.size() > at + 1 && bytes[at] == '.' && bytes[at + 1] == '.';
        message.append(bytes.constData() + at + (stuffed ? 1 : 0), end - at - (stuffed ? 1 : 0));
        at = end;
    }
    return message;
}

QString HeaderLine(GMimeObject* message, const char* name, const char* label) {
    GMimeHeader* header =
        g_mime_header_list_get_header(g_mime_object_get_header_list(message), name);
    if (!header)
        return {};
    QString raw = QString::fromLatin1(g_mime_header_get_raw_value(header));
    raw.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); // unfolded
    return QLatin1String(label) + QLatin1Char(' ') + ReadableHeaderText(raw.trimmed()) +
           QLatin1Char('\n');
}

bool IsAttachment(GMimeObject* part) {
    const char* disposition = g_mime_object_get_disposition(part);
    return disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
}

bool IsText(GMimeObject* object, const char* subtype) {
    return GMIME_IS_PART(object) && !IsAttachment(object) &&
           g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", subtype);
}

// The first text part, depth first; in a multipart/alternative the plain one if there is one.
GMimeObject* FirstTextPart(GMimeObject* object) {
    if (IsText(object, "*"))
        return object;
    if (!GMIME_IS_MULTIPART(object))
        return nullptr; // an attached message or another kind of part
    auto* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "multipart",
                                    "alternative")) {
        for (int i = 0; i < count; ++i) {
            GMimeObject* child = g_mime_multipart_get_part(multipart, i);
            if (IsText(child, "plain"))
                return child;
        }
    }
    for (int i = 0; i < count; ++i)
        if (GMimeObject* found = FirstTextPart(g_mime_multipart_get_part(multipart, i)))
            return found;
    return nullptr;
}

// The part's content with its transfer encoding undone, as bytes.
QByteArray DecodedContent(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes->data),
                      static_cast<qsizetype>(bytes->len));
}

// The bytes read in the charset, through GMime's charset filter; nothing when GMime does not
// know the charset.
std::optional<QString> InCharset(const QByteArray& bytes, const char* charset) {
    GPtr<GMimeFilter> filter(g_mime_filter_charset_new(charset, "UTF-8"));
    if (!filter)
        return std::nullopt;
    GPtr<GMimeStream> out(g_mime_stream_mem_new());
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(out.get()));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter.get());
    g_mime_stream_write(filtered.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    g_mime_stream_flush(filtered.get());
    GByteArray* converted = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    return QString::fromUtf8(reinterpret_cast<const char*>(converted->data),
                             static_cast<qsizetype>(converted->len));
}

QString TextOfPart(GMimeObject* object) {
    const QByteArray bytes = DecodedContent(GMIME_PART(object));
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    std::optional<QString> text;
    // US-ASCII is claimed by mailers that send 8-bit text all the same.
    if (charset && g_ascii_strcasecmp(charset, "us-ascii") != 0)
        text = InCharset(bytes, charset);
    if (!text)
        text = EightBitText(bytes);
    text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (g_mime_content_type_is_type(g_mime_object_get_content_type(object), "text", "html"))
        return TextOfHtml(*text);
    return *text;
}

} // namespace

QString ReadableMessageText(const QString& reply) {
    const QByteArray bytes = MessageBytes(reply);
    if (bytes.isEmpty())
        return QStringLiteral("( - leer - )");
    GMimeParserOptions* options = MailParserOptions();
    GPtr<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    if (!message)
        return EightBitText(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n"));

    auto* object = GMIME_OBJECT(message.get());
    QString text = HeaderLine(object, "From", "Von:") + HeaderLine(object, "To", "An:") +
                   HeaderLine(object, "Subject", "Betreff:") + HeaderLine(object, "Date", "Datum:");
    text += QLatin1Char('\n');
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    GMimeObject* part = body ? FirstTextPart(body) : nullptr;
    text += part ? TextOfPart(part) : QString::fromUtf8(NoTextPart);
    return text;
}
