#include "mail/htmltext.h"

#include <QHash>
#include <QStringList>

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

QString NamedReference(QStringView name) {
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
        {QStringLiteral("bull"), u'•'},   {QStringLiteral("shy"), u'\u00AD'},
        {QStringLiteral("eacute"), u'é'}, {QStringLiteral("egrave"), u'è'},
        {QStringLiteral("agrave"), u'à'}, {QStringLiteral("aacute"), u'á'},
        {QStringLiteral("ccedil"), u'ç'}, {QStringLiteral("deg"), u'°'},
        {QStringLiteral("sect"), u'§'},   {QStringLiteral("zwnj"), u'\u200C'},
    };
    const auto it = names.constFind(name.toString());
    return it == names.constEnd() ? QString() : QString(QChar(*it));
}

// The character a reference "&...;" at the start of the text stands for, and its length;
// nothing when it is none.
QString Reference(QStringView text, qsizetype& length) {
    const qsizetype end = text.indexOf(QLatin1Char(';'));
    if (end < 2 || end > 12)
        return {};
    const QStringView name = text.sliced(1, end - 1);
    QString resolved;
    if (name.front() == QLatin1Char('#')) {
        bool ok = false;
        const bool hex =
            name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
        const uint code = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t c = code;
        resolved = QString::fromUcs4(&c, 1);
    } else {
        resolved = NamedReference(name);
    }
    if (!resolved.isEmpty())
        length = end + 1;
    return resolved;
}

} // namespace

QString TextOfHtml(const QString& html) {
    QString text;
    bool blank = true; // the text so far ends in white space or a line break
    const auto appendSpace = [&] {
        if (!blank)
            text += QLatin1Char(' ');
        blank = true;
    };
    const auto appendBreak = [&] {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        if (!text.endsWith(QLatin1String("\n\n")) && !text.isEmpty())
            text += QLatin1Char('\n');
        blank = true;
    };
    const QStringView in(html);
    for (qsizetype at = 0; at < in.size();) {
        const QChar c = in[at];
        if (c == QLatin1Char('<')) {
            if (in.sliced(at).startsWith(QLatin1String("<!--"))) {
                const qsizetype end = in.indexOf(QLatin1String("-->"), at + 4);
                at = end < 0 ? in.size() : end + 3;
                continue;
            }
            const qsizetype end = in.indexOf(QLatin1Char('>'), at);
            if (end < 0)
                break; // a tag cut off at the end of what arrived
            QStringView tag = in.sliced(at + 1, end - at - 1).trimmed();
            const bool closing = tag.startsWith(QLatin1Char('/'));
            if (closing)
                tag = tag.sliced(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QString name = tag.first(nameEnd).toString().toLower();
            at = end + 1;
            if (!closing && SkipsContent(name)) {
                const qsizetype close =
                    in.indexOf(QLatin1String("</") + name, at, Qt::CaseInsensitive);
                const qsizetype closeEnd = close < 0 ? -1 : in.indexOf(QLatin1Char('>'), close);
                at = closeEnd < 0 ? in.size() : closeEnd + 1;
                continue;
            }
            if (EndsLine(name))
                appendBreak();
            else if (name == u"td" || name == u"th" || name == u"img")
                appendSpace();
            continue;
        }
        if (c.isSpace()) {
            appendSpace();
            ++at;
            continue;
        }
        if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            const QString resolved = Reference(in.sliced(at), length);
            if (length > 0) {
                text += resolved;
                blank = false;
                at += length;
                continue;
            }
        }
        text += c;
        blank = false;
        ++at;
    }
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
