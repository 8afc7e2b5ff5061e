#include "mail/mailtext.h"

#include "mail/charsettext.h"
#include "mail/gmimeoptions.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <limits>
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

// The start of 8-bit text that reads as at least count characters (all of it when shorter),
// never ending inside a UTF-8 sequence: a run cut there would read as Windows-1252.
QByteArrayView StartFor(QByteArrayView bytes, qsizetype count) {
    if (count < 0 || bytes.size() <= 4 * count)
        return bytes;
    qsizetype end = 4 * count;
    for (int back = 0;
         back < 3 && end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80; ++back)
        --end;
    return bytes.first(end);
}

QString DecodedWords(const QByteArray& words) {
    char* decoded = g_mime_utils_header_decode_text(MailParserOptions(), words.constData());
    QString text = QString::fromUtf8(decoded);
    g_free(decoded);
    return text;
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
    qsizetype decodedSize() const { return decoded_.size(); }
    qsizetype encodedSize() const { return words_.size(); }

private:
    QByteArray words_;
    bool known_ = true;
    QString decoded_;
};

// Reads a header value's bytes once, from the start, as far as the caller wants them.
class HeaderDecoder {
public:
    HeaderDecoder(const QByteArray& bytes, qsizetype enough)
        : bytes_(bytes)
        , wanted_(enough < 0 ? std::numeric_limits<qsizetype>::max() : enough)
        // Where only the start is wanted, a long run is decoded in pieces: so many bytes of
        // encoded words that a real header's run is never split (which could split a
        // character).
        , piece_(enough < 0 ? wanted_ : 8 * enough + 64)
        // Words that give no text (empty ones, or malformed ones that stay unread until the
        // text between is taken) must not keep the reading going either.
        , readLimit_(enough < 0 ? wanted_ : 64 * enough + 1024)
        , bounded_(enough >= 0) {}

    QString text(const QString& value) {
        // Charset (GMime takes an RFC 2231 language after "*" along), encoding, encoded text.
        static const QRegularExpression encodedWord(
            QStringLiteral("=\\?([^?\\s\\x00]+)\\?([BbQq])\\?([^?\\s\\x00]*)\\?="));
        qsizetype end = bytes_.size(); // where reading stopped
        for (auto it = encodedWord.globalMatch(value); it.hasNext();) {
            if (full())
                return text_ + run_.take();
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() > readLimit_) {
                end = m.capturedStart();
                break;
            }
            if (!readWord(m))
                return text_;
        }
        text_ += run_.take();
        appendPlain(QByteArrayView(bytes_).sliced(at_, end - at_));
        if (end < bytes_.size() && text_.size() < wanted_)
            text_ += QChar(0x2026);
        return text_;
    }

private:
    bool full() const { return text_.size() + run_.decodedSize() >= wanted_; }

    // Text read by the 8-bit rule, as far as it is wanted.
    void appendPlain(QByteArrayView plain) {
        const qsizetype room = std::max<qsizetype>(0, wanted_ - text_.size());
        text_ += EightBitText(StartFor(plain, bounded_ ? room : -1));
    }

    // Takes an encoded word and the text before it; false once the text is long enough.
    bool readWord(const QRegularExpressionMatch& m) {
        const QByteArrayView between = QByteArrayView(bytes_).sliced(at_, m.capturedStart() - at_);
        const QByteArray encoded = bytes_.sliced(m.capturedStart(3), m.capturedLength(3));
        const bool isB = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
        const QByteArray checked = isB ? CheckedBase64(encoded) : IsQText(encoded) ? encoded : "";
        if (checked.isEmpty() && !encoded.isEmpty())
            return true; // malformed: stays as it stands, with the text around it
        if (run_.isEmpty() || !IsWhiteSpace(between)) {
            text_ += run_.take();
            appendPlain(between);
            if (text_.size() >= wanted_)
                return false;
        }
        run_.add(m.captured(1).toLatin1(), m.captured(2).toLatin1(), checked);
        if (run_.encodedSize() > piece_)
            run_.flush();
        at_ = m.capturedEnd();
        return true;
    }

    const QByteArray& bytes_;
    const qsizetype wanted_;
    const qsizetype piece_;
    const qsizetype readLimit_;
    const bool bounded_;
    QString text_;
    WordRun run_; // well-formed encoded words, only white space apart so far
    qsizetype at_ = 0;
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

QString ReadableHeaderText(const QString& value, qsizetype enough) {
    for (const QChar c : value)
        if (c.unicode() > 0xFF)
            return value;
    const QByteArray bytes = value.toLatin1();
    bool high = false;
    for (const char b : bytes)
        high = high || static_cast<unsigned char>(b) >= 0x80;
    if (!high && !bytes.contains("=?"))
        return value;
    const QString text = HeaderDecoder(bytes, enough).text(value);
    return text == value ? value : text;
}
