#include "mail/charsettext.h"

#include "mail/gmimeoptions.h"

#include <QByteArray>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <mutex>

namespace {

QByteArray CharsetName(QByteArrayView charset) {
    const qsizetype language = charset.indexOf('*');
    return (language >= 0 ? charset.first(language) : charset).toByteArray();
}

// A converter from the charset to UTF-8, closed when it goes.
class Converter {
public:
    explicit Converter(const QByteArray& charset) {
        (void)MailParserOptions(); // GMime's set-up
        cd_ = g_mime_iconv_open("UTF-8", charset.constData());
    }
    ~Converter() {
        if (valid())
            g_mime_iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can into the buffer; returns false with errno set where it
    // stopped before the end of the input.
    bool convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
        return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft) !=
               static_cast<size_t>(-1);
    }
    // Writes what ends the shift state of a stateful charset (UTF-7, ISO-2022-JP).
    void finish(char*& out, size_t& outLeft) { iconv(cd_, nullptr, nullptr, &out, &outLeft); }

private:
    iconv_t cd_;
};

constexpr char ReplacementCharacter[] = "\xEF\xBF\xBD";

} // namespace

namespace {

std::mutex KnownMutex;
qint64 TestsMade = 0;

} // namespace

bool KnownCharset(QByteArrayView charset) {
    static QHash<QByteArray, bool> known; // by the name in lower case
    const QByteArray name = CharsetName(charset).toLower();
    {
        const std::lock_guard lock(KnownMutex);
        const auto it = known.constFind(name);
        if (it != known.constEnd())
            return *it;
    }
    const bool valid = Converter(name).valid();
    const std::lock_guard lock(KnownMutex);
    ++TestsMade;
    if (known.size() < KnownCharsetCacheSize)
        known.insert(name, valid);
    return valid;
}

qint64 CharsetTestsMade() {
    const std::lock_guard lock(KnownMutex);
    return TestsMade;
}

std::optional<QString> TextInCharset(QByteArrayView bytes, QByteArrayView charset) {
    QString text;
    if (!AppendTextInCharset(text, bytes, charset))
        return std::nullopt;
    return text;
}

// The converter's UTF-8 goes into the text buffer by buffer: a large part is held once, as the
// text, not as UTF-8 before it.
bool AppendTextInCharset(QString& text, QByteArrayView bytes, QByteArrayView charset) {
    Converter converter(CharsetName(charset));
    if (!converter.valid())
        return false;
    char buffer[4096];
    // Whole characters come out of the converter, so the pieces decode as the whole would.
    QStringDecoder utf8(QStringConverter::Utf8);
    qsizetype length = text.size();
    text.reserve(length + bytes.size() + 1);
    const auto append = [&](QByteArrayView piece) {
        // No piece of UTF-8 takes more UTF-16 units than it has bytes.
        text.resize(length + piece.size());
        length = utf8.appendToBuffer(text.data() + length, piece) - text.constData();
        text.truncate(length);
    };
    const char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    // Each round converts into the buffer or skips a byte: linear in the input.
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const bool done = converter.convert(in, inLeft, out, outLeft);
        const int error = errno;
        append(QByteArrayView(buffer, out - buffer));
        if (done || error == E2BIG)
            continue;
        append(ReplacementCharacter);
        if (error == EINVAL) // a sequence cut off at the end
            break;
        ++in; // no character of the charset: marked and skipped
        --inLeft;
    }
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    converter.finish(out, outLeft);
    append(QByteArrayView(buffer, out - buffer));
    return true;
}
