// Calls the mail decoding with arbitrary bytes (one character per byte): the input is at once a
// message (the readable preview, its shaping for the parser), a header value, an HTML document,
// text in a charset the first byte picks, text for the views, and a reply to CAPA. Checks what
// each promises of its result.

#include "mail/charsettext.h"
#include "mail/htmltext.h"
#include "mail/mailtext.h"
#include "mail/messagebytes.h"
#include "mail/messagepreview.h"
#include "session/capabilities.h"
#include "util/visibletext.h"

#include <QCoreApplication>

#include <array>
#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool IsHidden(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return (category == QChar::Other_Control || category == QChar::Other_Format) && c != U'\t' &&
           c != U'\n' && c != U'\r';
}

// No character that VisibleText() hides is left in the text.
void checkVisible(const QString& text) {
    for (const char32_t c : text.toUcs4())
        check(!IsHidden(c));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    const QString text = QString::fromLatin1(bytes, static_cast<qsizetype>(size));

    const QString reply = QStringLiteral("+OK\r\n") + text + QStringLiteral("\r\n.\r\n");
    const ParsableMessage parsable = MessageForParser(reply);
    // At most an empty line and "/plain" more for each line of the message.
    check(parsable.bytes.size() <= 8 * reply.size());
    const QString readable = ReadableMessageText(reply);
    check(!readable.isEmpty());
    checkVisible(ViewText(readable));
    check(ViewText(readable).size() <= MaxViewLength + MaxViewLineLength + 64);

    const QString header = ReadableHeaderText(text);
    (void)header;
    const QString start = ReadableHeaderText(text, 100);
    (void)start;

    // Tags, references and white space only ever shorten the text.
    check(TextOfHtml(text).size() <= text.size());

    static const std::array<const char*, 8> charsets = {
        "utf-7",   "utf-8",  "iso-2022-jp",  "shift_jis",
        "gb18030", "utf-16", "windows-1252", "x-unheard-of"};
    if (size > 0) {
        const char* charset = charsets[data[0] % charsets.size()];
        const std::optional<QString> converted =
            TextInCharset(QByteArrayView(bytes + 1, static_cast<qsizetype>(size - 1)), charset);
        check(converted.has_value() == KnownCharset(charset));
    }

    const QString visible = VisibleText(text);
    check(visible.size() == text.size()); // Latin-1: one character for one
    checkVisible(visible);

    (void)Capabilities::FromReply(text);
    (void)Capabilities::FromReply(reply);
    return 0;
}
