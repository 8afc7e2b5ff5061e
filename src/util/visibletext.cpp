/*
 * Replaces control and format characters by a mark, scanning by code point; tab and line breaks
 * are replaced too when the text must stay on one line. ViewText first splits text into lines,
 * shortens overlong ones and caps the total, then applies VisibleText to the result.
 */
#include "util/visibletext.h"

#include <QStringView>

namespace {

enum class LineBreaks { Keep, Hide };

bool IsLineBreakOrTab(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
}

// Tab and line breaks are decided first: CR, LF and tab are controls and would otherwise always be
// hidden, while U+2028 and U+2029 belong to neither category.
bool IsHidden(char32_t c, LineBreaks lineBreaks) {
    if (IsLineBreakOrTab(c))
        return lineBreaks == LineBreaks::Hide;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// The code point at i and its length in UTF-16 units.
char32_t CodePointAt(QStringView text, qsizetype i, qsizetype& length) {
    const QChar c = text[i];
    // A surrogate without its partner is taken alone; its category is neither control nor format,
    // so it stays.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    length = 1;
    return c.unicode();
}

QString Visible(const QString& text, LineBreaks lineBreaks) {
    qsizetype first = 0; // the first hidden character, or the end
    for (qsizetype length = 1; first < text.size(); first += length)
        if (IsHidden(CodePointAt(text, first, length), lineBreaks))
            break;
    // With nothing hidden, the same string goes back, its data shared.
    if (first == text.size())
        return text;
    QString shown;
    shown.reserve(text.size());
    shown += QStringView(text).first(first);
    for (qsizetype i = first, length = 1; i < text.size(); i += length) {
        if (IsHidden(CodePointAt(text, i, length), lineBreaks))
            shown += QChar(HiddenCharacterMark);
        else
            shown += QStringView(text).sliced(i, length);
    }
    return shown;
}

} // namespace

QString VisibleText(const QString& text) {
    return Visible(text, LineBreaks::Keep);
}

QString VisibleLine(const QString& text) {
    return Visible(text, LineBreaks::Hide);
}

namespace {

// Where the line that starts at "at" ends, its line break (CR LF, a lone CR or LF) included.
qsizetype LineEnd(QStringView text, qsizetype at) {
    while (at < text.size() && text[at] != u'\n' && text[at] != u'\r')
        ++at;
    // Example: in "ab\r\ncd" from 0 the scan stops on the CR at 2, takes the LF too and returns 4.
    if (at < text.size() && text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
        ++at;
    return at < text.size() ? at + 1 : at;
}

// The line as the view gets it: when too long, its start and an ellipsis, then its line break.
QString ShownLine(QStringView line) {
    qsizetype length = line.size();
    // Steps back over at most two trailing characters, the CR LF that LineEnd may include, so
    // length becomes the line without its break.
    while (length > 0 && line.size() - length < 2 &&
           (line[length - 1] == u'\n' || line[length - 1] == u'\r'))
        --length;
    if (length <= MaxViewLineLength)
        return line.toString();
    qsizetype keep = MaxViewLineLength;
    // Never cut between the halves of a surrogate pair; such a line keeps 1999 units.
    if (line[keep - 1].isHighSurrogate())
        --keep;
    QString shown = line.first(keep).toString();
    shown += QChar(0x2026);
    shown += line.sliced(length);
    return shown;
}

} // namespace

QString ViewText(const QString& text) {
    const QStringView in(text);
    QString shown;
    for (qsizetype at = 0; at < in.size();) {
        const qsizetype end = LineEnd(in, at);
        const QString line = ShownLine(in.sliced(at, end - at));
        if (shown.size() + line.size() > MaxViewLength) {
            // The cut notice goes on a line of its own.
            if (!shown.isEmpty() && !shown.endsWith(u'\n') && !shown.endsWith(u'\r'))
                shown += u'\n';
            shown += QString::fromUtf8(ViewTextCut);
            break;
        }
        shown += line;
        at = end;
    }
    return VisibleText(shown);
}
