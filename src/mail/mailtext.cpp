#include "mail/mailtext.h"

#include "mail/gmimeoptions.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

// Windows-1252 for 0x80 to 0x9F; the five bytes it leaves undefined keep their C1 code, as
// Windows itself maps them.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendWindows1252(QString& text, QByteArrayView bytes) {
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        text += byte >= 0x80 && byte < 0xA0 ? QChar(Windows1252High[byte - 0x80]) : QChar(byte);
    }
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The encoded text of a "B" word as GMime should see it, or empty when it is no Base64. A
// missing padding is added: some mailers leave it out, and GMime would drop the last bytes.
QByteArray CheckedBase64(QByteArrayView text) {
    qsizetype data = text.size();
    while (data > 0 && text[data - 1] == '=')
        --data;
    if (text.size() - data > 2)
        return {};
    for (qsizetype i = 0; i < data; ++i)
        if (!IsBase64Char(text[i]))
            return {};
    if (data % 4 == 1 || (text.size() != data && text.size() % 4 != 0))
        return {};
    QByteArray padded = text.first(data).toByteArray();
    while (padded.size() % 4 != 0)
        padded += '=';
    return padded;
}

bool IsQText(QByteArrayView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=')
            continue;
        if (i + 2 >= text.size() || !IsHexDigit(text[i + 1]) || !IsHexDigit(text[i + 2]))
            return false;
        i += 2;
    }
    return true;
}

bool IsWhiteSpace(QByteArrayView text) {
    for (const char c : text)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

QString DecodedWords(const QByteArray& words) {
    char* decoded = g_mime_utils_header_decode_text(MailParserOptions(), words.constData());
    QString text = QString::fromUtf8(decoded);
    g_free(decoded);
    return text;
}

bool KnownCharset(QByteArray charset) {
    const qsizetype language = charset.indexOf('*');
    if (language >= 0)
        charset.truncate(language);
    (void)MailParserOptions(); // GMime's set-up
    const iconv_t cd = g_mime_iconv_open("UTF-8", charset.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    g_mime_iconv_close(cd);
    return true;
}

// Encoded words with nothing but white space between them, decoded as one text. GMime decodes
// adjacent words of one charset together, so a character split across two words comes out
// whole. Words in a charset the platform does not know are read by the 8-bit rule instead of
// GMime's guess: their bytes are taken out as ISO-8859-1, one character per byte.
class WordRun {
public:
    void add(const QByteArray& charset, const QByteArray& encoding, const QByteArray& text) {
        const bool known = KnownCharset(charset);
        if (known != known_)
            flush();
        known_ = known;
        if (!words_.isEmpty())
            words_ += ' ';
        words_ += "=?" + (known ? charset : QByteArray("ISO-8859-1")) + '?' + encoding + '?' +
                  text + "?=";
    }
    void flush() {
        if (words_.isEmpty())
            return;
        const QString decoded = DecodedWords(words_);
        decoded_ += known_ ? decoded : EightBitText(decoded.toLatin1());
        words_.clear();
    }
    // The decoded text; the run is empty afterwards.
    QString take() {
        flush();
        return std::exchange(decoded_, QString());
    }
    bool isEmpty() const { return words_.isEmpty() && decoded_.isEmpty(); }

private:
    QByteArray words_;
    bool known_ = true;
    QString decoded_;
};

} // namespace

QString EightBitText(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = at;
        const bool high = static_cast<unsigned char>(bytes[at]) >= 0x80;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) >= 0x80) == high)
            ++end;
        const QByteArrayView run = bytes.sliced(at, end - at);
        if (!high)
            text += QLatin1StringView(run);
        else if (run.isValidUtf8())
            text += QString::fromUtf8(run);
        else
            AppendWindows1252(text, run);
        at = end;
    }
    return text;
}

QString ReadableHeaderText(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() > 0xFF)
            return value;
    const QByteArray bytes = value.toLatin1();
    bool high = false;
    for (const char b : bytes)
        high = high || static_cast<unsigned char>(b) >= 0x80;
    if (!high && !bytes.contains("=?"))
        return value;

    // Charset (GMime takes an RFC 2231 language after "*" along), encoding, encoded text.
    static const QRegularExpression encodedWord(
        QStringLiteral("=\\?([^?\\s\\x00]+)\\?([BbQq])\\?([^?\\s\\x00]*)\\?="));
    QString text;
    WordRun run; // well-formed encoded words, only white space apart so far
    qsizetype at = 0;
    for (auto it = encodedWord.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArrayView between = QByteArrayView(bytes).sliced(at, m.capturedStart() - at);
        const QByteArray encoded = bytes.sliced(m.capturedStart(3), m.capturedLength(3));
        const bool isB = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
        QByteArray checked = isB ? CheckedBase64(encoded) : IsQText(encoded) ? encoded : "";
        if (checked.isEmpty() && !encoded.isEmpty())
            continue; // malformed: stays as it stands, with the text around it
        if (run.isEmpty() || !IsWhiteSpace(between)) {
            text += run.take();
            text += EightBitText(between);
        }
        run.add(m.captured(1).toLatin1(), m.captured(2).toLatin1(), checked);
        at = m.capturedEnd();
    }
    text += run.take();
    text += EightBitText(QByteArrayView(bytes).sliced(at));
    return text == value ? value : text;
}
