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

// The most bytes of a part read for the view: it shows at most MaxViewLength characters, and
// no character takes more than four bytes (HTML may take more, and is then shown shortened).
constexpr qsizetype MaxPartBytes = 4 * MaxViewLength;

QString TextOfPart(GMimeObject* object) {
    QByteArray bytes = DecodedContent(GMIME_PART(object));
    const bool cut = bytes.size() > MaxPartBytes;
    if (cut)
        bytes.truncate(MaxPartBytes);
    const char* charset = g_mime_object_get_content_type_parameter(object, "charset");
    std::optional<QString> text;
    // US-ASCII is claimed by mailers that send 8-bit text all the same.
    if (charset && g_ascii_strcasecmp(charset, "us-ascii") != 0)
        text = TextInCharset(bytes, charset);
    if (!text)
        text = EightBitText(bytes);
    text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (IsHtmlPart(object))
        text = TextOfHtml(*text);
    if (cut)
        *text += QLatin1Char('\n') + QString::fromUtf8(ViewTextCut);
    return *text;
}

} // namespace

QString ReadableMessageText(const QString& reply) {
    const ParsableMessage parsable = MessageForParser(reply);
    const QByteArray& bytes = parsable.bytes;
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
    GMimeObject* body = g_mime_message_get_mime_part(message.get());
    GMimeObject* part = body ? FirstTextPart(body) : nullptr;
    if (body)
        for (const QString& line : AttachmentLines(body, part))
            text += line + QLatin1Char('\n');
    text += QLatin1Char('\n');
    if (part)
        text += TextOfPart(part);
    else
        text += QString::fromUtf8(parsable.cut ? TooManyParts : NoTextPart);
    return text;
}
