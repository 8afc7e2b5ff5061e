/*
 * Tests ReadableMessageText, which turns a POP3 TOP reply into the shown head fields followed by
 * the body's first text part, and MessageForParser, which limits how much of a message reaches
 * GMime. Helpers in the first anonymous namespace wrap a raw message into a reply and build the
 * expected German head; those in the second build deeply nested or very wide multiparts.
 * readableText compares whole views, while partsBeyondTheBounds checks the cut flag, the size of
 * what the parser gets and how the view ends.
 */
#include "mail/messagepreview.h"

#include "mail/messagebytes.h"

#include <QTest>

// The readable view of a preview: decoded head fields, then the first text part of the body.
class TestMessagePreview : public QObject {
    Q_OBJECT

private slots:
    void readableText_data();
    void readableText();
    void partsBeyondTheBounds_data();
    void partsBeyondTheBounds();
};

namespace {

// A TOP answer around the message: status line, the lines (dot-stuffed), the final dot line.
QString Reply(const QByteArray& message) {
    // Splitting on '\n' leaves each line its '\r'; a line that begins with '.' gets a second dot,
    // so the code under test must remove it again.
    QByteArray stuffed;
    for (const QByteArray& line : message.split('\n'))
        stuffed += (line.startsWith('.') ? "." + line : line) + '\n';
    // The split yields an empty last piece that still gains a '\n'; for "a\r\nb\r\n" the pieces
    // "a\r", "b\r" and "" give "a\r\nb\r\n\n", and chop leaves "a\r\nb\r\n" for the end line to
    // follow.
    stuffed.chop(1);
    // fromLatin1 keeps each byte as one character, the form in which replies arrive.
    return QString::fromLatin1("+OK 123 octets\r\n" + stuffed + ".\r\n");
}

// Head fields as sent; MIME-Version has no line in the expected view.
const QByteArray Head = "From: Anna <anna@example.org>\r\n"
                        "To: bert@example.org\r\n"
                        "Subject: Hallo\r\n"
                        "Date: Mon, 3 Mar 2025 10:00:00 +0100\r\n"
                        "MIME-Version: 1.0\r\n";
// The shown head with an attachment line for each of the attachments, then the empty line.
QString WithAttachments(const QStringList& attachments) {
    // The expected view shows the fields under German labels, in this order, with their values
    // unchanged.
    QString head = QStringLiteral("Von: Anna <anna@example.org>\n"
                                  "An: bert@example.org\n"
                                  "Betreff: Hallo\n"
                                  "Datum: Mon, 3 Mar 2025 10:00:00 +0100\n");
    for (const QString& attachment : attachments)
        head += QStringLiteral("Anhang: ") + attachment + QLatin1Char('\n');
    // One empty line divides the shown head from the body text.
    return head + QLatin1Char('\n');
}

const QString ShownHead = WithAttachments({});

} // namespace

void TestMessagePreview::readableText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("readable");

    const auto row = [](const char* name, const QByteArray& message, const QString& readable) {
        QTest::newRow(name) << Reply(message) << readable;
    };
    // Covers removal of the stuffed dot, CRLF turning into '\n', and an 8-bit byte read by the
    // fallback rule in a message without MIME fields.
    row("plain, no MIME", Head + "\r\nHallo Anna,\r\n.Punkt am Anfang\r\n\r\nGru\xdf\r\n",
        ShownHead + QStringLiteral("Hallo Anna,\n.Punkt am Anfang\n\nGruß\n"));
    // The Subject goes on in a line that starts with a space; unfolded, its two encoded words
    // join.
    row("encoded and folded head",
        "From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>\r\n"
        "To: =?UTF-8?B?w5xsaQ==?= <ueli@example.org>\r\n"
        "Subject: =?UTF-8?Q?=C3=9Cberweisung?=\r\n =?UTF-8?Q?_f=C3=BCr_M=C3=A4rz?=\r\n"
        "\r\nText\r\n",
        QStringLiteral("Von: Jörg <joerg@example.org>\nAn: Üli <ueli@example.org>\n"
                       "Betreff: Überweisung für März\n\nText\n"));
    // The '=' at the end of the line is a soft break, so both lines join without a break between
    // them.
    row("quoted-printable, ISO-8859-1",
        Head + "Content-Type: text/plain; charset=ISO-8859-1\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
               "Gr=FC=DFe aus K=F6ln, mit einer sehr langen Zeile, die weich =\r\n"
               "umbrochen ist.\r\n",
        ShownHead + QStringLiteral(
                        "Grüße aus Köln, mit einer sehr langen Zeile, die weich umbrochen ist.\n"));
    // The line end after the Base64 text is not part of the content, so the view ends right after
    // the last character.
    row("base64, UTF-8",
        Head + "Content-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n"
               "R3LDvMOfZSBhdXMgS8O2bG4g8J+Ygg==\r\n",
        ShownHead + QStringLiteral("Grüße aus Köln \U0001F602"));
    // The preamble before the first boundary and the HTML part are skipped, and the plain part is
    // shown although it comes second; the line end before a boundary belongs to the boundary, so
    // no '\n' is left.
    row("multipart/alternative takes the plain text",
        Head + "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
               "Vorwort f\xfcr alte Programme\r\n"
               "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML</p>\r\n"
               "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\nNur =C3=A4 Text\r\n"
               "--b1--\r\n",
        ShownHead + QStringLiteral("Nur ä Text"));
    // Title, style, script, comment and image give no text, paragraphs and <br> become blank
    // lines, and \x80 is read as windows-1252.
    row("HTML only, reduced to text",
        Head + "Content-Type: text/html; charset=windows-1252\r\n\r\n"
               "<html><head><title>T</title><style>p { color: red }</style></head>\r\n"
               "<body><p>Hallo&nbsp;<b>Anna</b>,</p><img src=\"http://tracker.example/p.png\">\r\n"
               "<script>alert(1)</script><!-- Kommentar -->\r\n"
               "<p>Preis: 5 \x80 &amp; &lt;mehr&gt; &#228;&#x1F600;</p><br>Ende</body></html>\r\n",
        ShownHead + QStringLiteral("Hallo Anna,\n\nPreis: 5 € & <mehr> ä\U0001F600\n\nEnde"));
    // The part ends without a closing boundary and midway through the encoded stream; whatever
    // decodes is shown, so the view stops at "Zweit".
    row("truncated base64 part",
        Head + "Content-Type: multipart/mixed; boundary=\"b2\"\r\n\r\n"
               "--b2\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n"
               "RXJzdGUgWmVpbGUg\r\nbWl0IMOkClp3ZWl0\r\n",
        ShownHead + QStringLiteral("Erste Zeile mit ä\nZweit"));
    row("unknown charset, UTF-8 bytes",
        Head + "Content-Type: text/plain; charset=x-unheard-of\r\n\r\nK\xc3\xb6ln\r\n",
        ShownHead + QStringLiteral("Köln\n"));
    row("unknown charset, Latin-1 bytes",
        Head + "Content-Type: text/plain; charset=x-unheard-of\r\n\r\nK\xf6ln \x80\r\n",
        ShownHead + QStringLiteral("Köln €\n"));
    // A charset claim of US-ASCII does not stop 8-bit bytes from being read by the fallback rule.
    row("US-ASCII claimed, 8-bit sent",
        Head + "Content-Type: text/plain; charset=us-ascii\r\n\r\nK\xf6ln\r\n",
        ShownHead + QStringLiteral("Köln\n"));
    // With no text part, the attachment appears in the head with "(ohne Namen)", and the body is
    // the NoTextPart text.
    row("attachment only",
        Head + "Content-Type: multipart/mixed; boundary=\"b3\"\r\n\r\n"
               "--b3\r\nContent-Type: application/pdf\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b3--\r\n",
        WithAttachments({QStringLiteral("(ohne Namen) (application/pdf)")}) +
            QString::fromUtf8(NoTextPart));
    // A text part marked as an attachment is listed rather than shown, and the next text part
    // becomes the body.
    row("text attachment after the body",
        Head + "Content-Type: multipart/mixed; boundary=\"b4\"\r\n\r\n"
               "--b4\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Disposition: attachment; filename=a.txt\r\n\r\nAnhang\r\n"
               "--b4\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBrieftext\r\n--b4--\r\n",
        WithAttachments({QStringLiteral("a.txt (text/plain)")}) + QStringLiteral("Brieftext"));
    // The filename from Content-Disposition wins over the name in Content-Type, the type is shown
    // in lower case, and a stated size of 123456 shows as "123.456 Bytes"; the percent-encoded
    // filename* form is decoded; an image or an embedded message counts as an attachment even
    // without a disposition.
    row("attachments: name, type and the size stated",
        Head + "Content-Type: multipart/mixed; boundary=\"b7\"\r\n\r\n"
               "--b7\r\nContent-Type: text/plain\r\n\r\nSiehe Anhang\r\n"
               "--b7\r\nContent-Type: application/PDF; name=\"alt.pdf\"\r\n"
               "Content-Disposition: attachment; filename=\"Rechnung 7.pdf\"; size=123456\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"
               "--b7\r\nContent-Type: image/png; name=bild.png\r\n\r\nPNG\r\n"
               "--b7\r\nContent-Type: text/plain\r\n"
               "Content-Disposition: attachment; filename*=UTF-8''R%C3%A4tsel.txt\r\n\r\nx\r\n"
               "--b7\r\nContent-Type: message/rfc822\r\n\r\nSubject: Weitergeleitet\r\n\r\n"
               "Alt\r\n--b7--\r\n",
        WithAttachments({QStringLiteral("Rechnung 7.pdf (application/pdf, 123.456 Bytes)"),
                         QStringLiteral("bild.png (image/png)"),
                         QStringLiteral("Rätsel.txt (text/plain)"),
                         QStringLiteral("(ohne Namen) (message/rfc822)")}) +
            QStringLiteral("Siehe Anhang"));
    // A bare "text" type is read as text/plain.
    row("text without a subtype is plain text",
        Head + "Content-Type: text; charset=utf-8\r\n\r\nK\xc3\xb6ln\r\n",
        ShownHead + QStringLiteral("Köln\n"));
    // Though it holds a colon, this line is taken as body text, and the head ends before it
    // without an empty line.
    row("header not ended by an empty line, text follows",
        Head + "Dies ist der Text: ohne Leerzeile\r\nZweite Zeile\r\n",
        ShownHead + QStringLiteral("Dies ist der Text: ohne Leerzeile\nZweite Zeile\n"));
    // A boundary line right after the fields also ends the head.
    row("header not ended by an empty line, a boundary follows",
        Head + "Content-Type: multipart/alternative; boundary=b5\r\n"
               "--b5\r\nContent-Type: text/html\r\n\r\n<p>HTML</p>\r\n"
               "--b5\r\nContent-Type: text/plain\r\n\r\nNur Text\r\n--b5--\r\n",
        ShownHead + QStringLiteral("Nur Text"));
    // The part's text follows its Content-Type line directly and is still read as text; the
    // boundary needs quotes because of its '=' and ':'.
    row("part header not ended by an empty line",
        Head + "Content-Type: multipart/mixed; boundary=\"=_b:6\"\r\n\r\n"
               "--=_b:6\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
               "Gr\xfc\xdf Gott\r\n--=_b:6--\r\n",
        ShownHead + QStringLiteral("Grüß Gott"));
    // The raw \xfc is no valid UTF-7 and becomes one U+FFFD, while the encoded characters around
    // it convert.
    row("UTF-7 with a byte it cannot convert",
        Head + "Content-Type: text/plain; charset=utf-7\r\n\r\n"
               "Gr+APw-\xfc+AN8-e aus K+APY-ln\r\n",
        ShownHead + QStringLiteral("Grü\uFFFDße aus Köln\n"));
    // The lone \xf6 gives one U+FFFD, and the cut sequence \xe2\x82 gives two.
    row("UTF-8 with bytes that are none",
        Head + "Content-Type: text/plain; charset=utf-8\r\n\r\nK\xf6ln \xe2\x82 und mehr\r\n",
        ShownHead + QStringLiteral("K\uFFFDln \uFFFD\uFFFD und mehr\n"));
    // Converted in pieces: characters of two and three bytes and line breaks across them.
    row("UTF-8 text longer than one converted piece",
        Head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
            QByteArray("Gr\xc3\xbc\xc3\x9f"
                       "e f\xc3\xbcr 5 \xe2\x82\xac\r\n")
                .repeated(1000),
        ShownHead + QStringLiteral("Grüße für 5 €\n").repeated(1000));
    row("head only", Head, ShownHead);
    // An empty reply shows a placeholder instead of a head.
    QTest::newRow("nothing") << QStringLiteral("+OK\r\n.\r\n") << QStringLiteral("( - leer - )");
}

void TestMessagePreview::readableText() {
    QFETCH(QString, reply);
    QFETCH(QString, readable);
    QCOMPARE(ReadableMessageText(reply), readable);
}

namespace {

// Multiparts nested depth deep, each with a part of the text before its nested one; the
// innermost holds a text part.
QByteArray Nested(int depth, const QByteArray& before, const QByteArray& innermost) {
    // The outer multipart uses boundary n0; each level i then opens a part under n(i-1) that is
    // itself a multipart under n(i), so depth 2 uses n0, n1 and n2. before goes right after the
    // first delimiter, so it can hold whole parts ahead of the nesting; no boundary is ever
    // closed.
    QByteArray message = Head + "Content-Type: multipart/mixed; boundary=n0\r\n\r\n";
    for (int i = 1; i <= depth; ++i)
        message += "--n" + QByteArray::number(i - 1) + "\r\n" + (i == 1 ? before : "") +
                   "Content-Type: multipart/mixed; boundary=n" + QByteArray::number(i) + "\r\n\r\n";
    // The innermost part, under boundary n(depth), is the only text part.
    return message + "--n" + QByteArray::number(depth) + "\r\nContent-Type: text/plain\r\n\r\n" +
           innermost + "\r\n";
}

// A multipart of count empty parts, then a text part.
QByteArray Flat(int count) {
    // Each empty octet-stream part adds one delimiter line, so count parts plus the text part's
    // delimiter and the closing line make count + 2 boundary lines.
    QByteArray message = Head + "Content-Type: multipart/mixed; boundary=f\r\n\r\n";
    for (int i = 0; i < count; ++i)
        message += "--f\r\nContent-Type: application/octet-stream\r\n\r\n\r\n";
    return message + "--f\r\nContent-Type: text/plain\r\n\r\nGanz hinten\r\n--f--\r\n";
}

} // namespace

// GMime's work grows with the nesting and the number of parts: it gets the message only up to
// the bounds, and the view says why it found no text when the text lay beyond them.
void TestMessagePreview::partsBeyondTheBounds_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("text");

    // The view's text for a message cut before its text was found.
    const QString tooMany = QString::fromUtf8(TooManyParts);
    // Depth MaxBoundaries - 1 uses boundaries n0 to n(MaxBoundaries - 1), exactly MaxBoundaries in
    // all, so the message must not be cut.
    QTest::newRow("nesting within the bound")
        << Nested(MaxBoundaries - 1, "", "Innen") << false << QStringLiteral("Innen");
    QTest::newRow("200,000 nested multiparts") << Nested(200000, "", "Innen") << true << tooMany;
    // The text part lies before the deep nesting and within the bounds, so the view shows it
    // although the message is cut.
    QTest::newRow("text before a deep nesting")
        << Nested(20000, "Content-Type: text/plain\r\n\r\nVorne\r\n--n0\r\n", "Innen") << true
        << QStringLiteral("Vorne");
    // MaxBoundaryLines - 2 empty parts give exactly MaxBoundaryLines boundary lines, still inside
    // the bound.
    QTest::newRow("parts within the bound")
        << Flat(MaxBoundaryLines - 2) << false << QStringLiteral("Ganz hinten");
    QTest::newRow("20,000 parts") << Flat(20000) << true << tooMany;
    // Lines of "--x" match no boundary and stay body text; the message is still cut, and the view
    // ends on one of them.
    QTest::newRow("lines of \"--\" in a deep nesting")
        << Nested(900, "", QByteArray("--x\r\n").repeated(5000)) << true << QStringLiteral("--x");
}

void TestMessagePreview::partsBeyondTheBounds() {
    QFETCH(QByteArray, message);
    QFETCH(bool, cut);
    QFETCH(QString, text);
    const QString reply = Reply(message);
    const ParsableMessage parsable = MessageForParser(reply);
    // cut tells whether MessageForParser shortened the message.
    QCOMPARE(parsable.cut, cut);
    if (cut) // what GMime reads stays small, however large the message
        QVERIFY2(parsable.bytes.size() < 512 * 1024,
                 qPrintable(QString::number(parsable.bytes.size())));
    const QString readable = ReadableMessageText(reply);
    // Only the end of the view is checked, since the head comes before it; on failure the last 200
    // characters are printed.
    QVERIFY2(readable.trimmed().endsWith(text), qPrintable(readable.right(200)));
}

QTEST_GUILESS_MAIN(TestMessagePreview)
#include "tst_messagepreview.moc"
