#include "list/headertext.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

// The bytes of a text that arrived one character per byte; nullopt when it holds characters
// that are no bytes.
std::optional<QByteArray> BytesOf(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return text.toLatin1();
}

bool HasHighBytes(const QByteArray& bytes) {
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return true;
    return false;
}

// Plain text between encoded words: UTF-8 when its bytes are valid UTF-8, else as it is.
QString ReadablePlainText(const QString& text) {
    const std::optional<QByteArray> bytes = BytesOf(text);
    if (!bytes || !HasHighBytes(*bytes))
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(*bytes);
    return utf8.hasError() ? text : decoded;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The "Q" encoding: "_" is a blank, "=XX" a byte in hexadecimal, everything else itself.
std::optional<QByteArray> DecodeQ(const QByteArray& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            bytes += ' ';
        } else if (c == '=') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += c;
        }
    }
    return bytes;
}

std::optional<QByteArray> DecodeB(const QByteArray& text) {
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}

// One encoded word, its transfer encoding undone.
struct EncodedWord {
    qsizetype start = 0;
    qsizetype end = 0; // one past the closing "?="
    QByteArray charset;
    QByteArray bytes;
};

} // namespace

QString DecodedHeaderText(const QString& value) {
    // Charset (with an optional RFC 2231 language after "*"), encoding, encoded text.
    static const QRegularExpression encodedWord(
        QStringLiteral("=\\?([^?\\s*]+)(?:\\*[^?\\s]*)?\\?([BbQq])\\?([^?\\s]*)\\?="));

    QList<EncodedWord> words;
    for (auto it = encodedWord.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray text = m.captured(3).toLatin1();
        const bool isB = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0;
        const std::optional<QByteArray> bytes = isB ? DecodeB(text) : DecodeQ(text);
        const QByteArray charset = m.captured(1).toLatin1();
        if (!bytes || !QStringDecoder(charset.constData()).isValid())
            continue; // stays as written
        words.append({m.capturedStart(), m.capturedEnd(), charset, *bytes});
    }

    QString result;
    qsizetype at = 0;
    for (qsizetype i = 0; i < words.size();) {
        result += ReadablePlainText(value.mid(at, words[i].start - at));
        // Words separated by nothing but white space run together; one charset's bytes are
        // decoded as one piece.
        QByteArray run = words[i].bytes;
        qsizetype next = i + 1;
        while (next < words.size() &&
               value.mid(words[next - 1].end, words[next].start - words[next - 1].end)
                   .trimmed()
                   .isEmpty()) {
            if (words[next].charset.compare(words[i].charset, Qt::CaseInsensitive) != 0) {
                result += QStringDecoder(words[i].charset.constData()).decode(run);
                i = next;
                run = words[i].bytes;
            } else {
                run += words[next].bytes;
            }
            ++next;
        }
        result += QStringDecoder(words[i].charset.constData()).decode(run);
        at = words[next - 1].end;
        i = next;
    }
    result += ReadablePlainText(value.mid(at));
    return result == value ? QString() : result;
}
