#include "mail/htmltext.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// Elements whose content is no text to read.
bool SkipsContent(QStringView name) {
    return name == u"script" || name == u"style" || name == u"head" || name == u"title";
}

bool EndsLine(QStringView name) {
    static const QStringList blocks = {
        QStringLiteral("br"), QStringLiteral("p"),       QStringLiteral("div"),
        QStringLiteral("tr"), QStringLiteral("li"),      QStringLiteral("h1"),
        QStringLiteral("h2"), QStringLiteral("h3"),      QStringLiteral("h4"),
        QStringLiteral("h5"), QStringLiteral("h6"),      QStringLiteral("table"),
        QStringLiteral("ul"), QStringLiteral("ol"),      QStringLiteral("blockquote"),
        QStringLiteral("hr"), QStringLiteral("pre"),     QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("section"), QStringLiteral("article")};
    return blocks.contains(name);
}

// What a named reference stands for; nothing when the name is unknown. A soft hyphen and a
// zero-width non-joiner stand for no character to read: they only tell a renderer where it may
// break or must not join, which plain text drawn unwrapped never does.
std::optional<QString> NamedReference(QStringView name) {
    if (name == u"shy" || name == u"zwnj")
        return QString();
    static const QHash<QString, char16_t> names = {
        {QStringLiteral("amp"), u'&'},    {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},     {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''},  {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("auml"), u'ä'},   {QStringLiteral("ouml"), u'ö'},
        {QStringLiteral("uuml"), u'ü'},   {QStringLiteral("Auml"), u'Ä'},
        {QStringLiteral("Ouml"), u'Ö'},   {QStringLiteral("Uuml"), u'Ü'},
        {QStringLiteral("szlig"), u'ß'},  {QStringLiteral("euro"), u'€'},
        {QStringLiteral("copy"), u'©'},   {QStringLiteral("reg"), u'®'},
        {QStringLiteral("hellip"), u'…'}, {QStringLiteral("ndash"), u'–'},
        {QStringLiteral("mdash"), u'—'},  {QStringLiteral("laquo"), u'«'},
        {QStringLiteral("raquo"), u'»'},  {QStringLiteral("bdquo"), u'„'},
        {QStringLiteral("ldquo"), u'“'},  {QStringLiteral("rdquo"), u'”'},
        {QStringLiteral("lsquo"), u'‘'},  {QStringLiteral("rsquo"), u'’'},
        {QStringLiteral("sbquo"), u'‚'},  {QStringLiteral("middot"), u'·'},
        {QStringLiteral("bull"), u'•'},   {QStringLiteral("eacute"), u'é'},
        {QStringLiteral("egrave"), u'è'}, {QStringLiteral("agrave"), u'à'},
        {QStringLiteral("aacute"), u'á'}, {QStringLiteral("ccedil"), u'ç'},
        {QStringLiteral("deg"), u'°'},    {QStringLiteral("sect"), u'§'},
    };
    const auto it = names.constFind(name.toString());
    if (it == names.constEnd())
        return std::nullopt;
    return QString(QChar(*it));
}

std::optional<QString> NumericReference(QStringView digits) {
    bool ok = false;
    const bool hex =
        !digits.isEmpty() && (digits[0] == QLatin1Char('x') || digits[0] == QLatin1Char('X'));
    const uint code = digits.sliced(hex ? 1 : 0).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

// The longest reference read, "&" and ";" included ("&#x10FFFF;", "&hellip;").
constexpr qsizetype MaxReferenceLength = 12;

// The text a reference "&...;" at the start of the text stands for, and its length; nothing
// when it is none. Only the next few characters are looked at, so reading a text full of "&"
// stays linear.
std::optional<QString> Reference(QStringView text, qsizetype& length) {
    const qsizetype end = text.first(std::min(text.size(), MaxReferenceLength)).indexOf(u';');
    if (end < 2)
        return std::nullopt;
    const QStringView name = text.sliced(1, end - 1);
    std::optional<QString> resolved =
        name.front() == u'#' ? NumericReference(name.sliced(1)) : NamedReference(name);
    if (resolved)
        length = end + 1;
    return resolved;
}

// Reads an HTML document from start to end once; every search ahead starts where the last one
// ended or looks a bounded distance ahead.
class HtmlReader {
public:
    explicit HtmlReader(QStringView html)
        : in_(html) {}

    QString text() {
        while (at_ < in_.size()) {
            const QChar c = in_[at_];
            if (c == u'<')
                readMarkup();
            else if (c.isSpace())
                readSpace();
            else if (c != u'&' || !readReference())
                appendCharacter();
        }
        while (text_.endsWith(u' ') || text_.endsWith(u'\n'))
            text_.chop(1);
        return text_;
    }

private:
    void appendSpace() {
        if (!blank_)
            text_ += u' ';
        blank_ = true;
    }

    void appendBreak() {
        while (text_.endsWith(u' '))
            text_.chop(1);
        if (!text_.endsWith(QLatin1String("\n\n")) && !text_.isEmpty())
            text_ += u'\n';
        blank_ = true;
    }

    void readSpace() {
        appendSpace();
        ++at_;
    }

    void appendCharacter() {
        text_ += in_[at_];
        blank_ = false;
        ++at_;
    }

    bool readReference() {
        qsizetype length = 0;
        const std::optional<QString> resolved = Reference(in_.sliced(at_), length);
        if (!resolved)
            return false;
        text_ += *resolved;
        blank_ = blank_ && resolved->isEmpty();
        at_ += length;
        return true;
    }

    // A comment, or a tag with what it means for the text.
    void readMarkup() {
        if (in_.sliced(at_).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = in_.indexOf(QLatin1String("-->"), at_ + 4);
            at_ = end < 0 ? in_.size() : end + 3;
            return;
        }
        const qsizetype end = in_.indexOf(u'>', at_);
        if (end < 0) {
            at_ = in_.size(); // a tag cut off at the end of what arrived
            return;
        }
        QStringView tag = in_.sliced(at_ + 1, end - at_ - 1).trimmed();
        at_ = end + 1;
        const bool closing = tag.startsWith(u'/');
        if (closing)
            tag = tag.sliced(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
            ++nameEnd;
        const QString name = tag.first(nameEnd).toString().toLower();
        if (!closing && SkipsContent(name))
            skipContent(name);
        else if (EndsLine(name))
            appendBreak();
        else if (name == u"td" || name == u"th" || name == u"img")
            appendSpace();
    }

    // Past the end tag of an element whose content is no text, or to the end.
    void skipContent(const QString& name) {
        const qsizetype close = in_.indexOf(QLatin1String("</") + name, at_, Qt::CaseInsensitive);
        const qsizetype closeEnd = close < 0 ? -1 : in_.indexOf(u'>', close);
        at_ = closeEnd < 0 ? in_.size() : closeEnd + 1;
    }

    QStringView in_;
    qsizetype at_ = 0;
    QString text_;
    bool blank_ = true; // the text so far ends in white space or a line break
};

} // namespace

QString TextOfHtml(const QString& html) {
    return HtmlReader(html).text();
}
