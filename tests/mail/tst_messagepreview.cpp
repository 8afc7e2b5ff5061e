#include "mail/messagepreview.h"

#include <QTest>

// The readable view of a preview: decoded head fields, then the first text part of the body.
class TestMessagePreview : public QObject {
    Q_OBJECT

private slots:
    void readableText_data();
    void readableText();
};

namespace {

// A TOP answer around the message: status line, the lines (dot-stuffed), the final dot line.
QString Reply(const QByteArray& message) {
    QByteArray stuffed;
    for (const QByteArray& line : message.split('\n'))
        stuffed += (line.startsWith('.') ? "." + line : line) + '\n';
    stuffed.chop(1);
    return QString::fromLatin1("+OK 123 octets\r\n" + stuffed + ".\r\n");
}

const QByteArray Head = "From: Anna <anna@example.org>\r\n"
                        "To: bert@example.org\r\n"
                        "Subject: Hallo\r\n"
                        "Date: Mon, 3 Mar 2025 10:00:00 +0100\r\n"
                        "MIME-Version: 1.0\r\n";
const QString ShownHead = QStringLiteral("Von: Anna <anna@example.org>\n"
                                         "An: bert@example.org\n"
                                         "Betreff: Hallo\n"
                                         "Datum: Mon, 3 Mar 2025 10:00:00 +0100\n\n");

} // namespace

void TestMessagePreview::readableText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("readable");

    const auto row = [](const char* name, const QByteArray& message, const QString& readable) {
        QTest::newRow(name) << Reply(message) << readable;
    };
    row("plain, no MIME", Head + "\r\nHallo Anna,\r\n.Punkt am Anfang\r\n\r\nGru\xdf\r\n",
        ShownHead + QStringLiteral("Hallo Anna,\n.Punkt am Anfang\n\nGruß\n"));
    row("encoded and folded head",
        "From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>\r\n"
        "To: =?UTF-8?B?w5xsaQ==?= <ueli@example.org>\r\n"
        "Subject: =?UTF-8?Q?=C3=9Cberweisung?=\r\n =?UTF-8?Q?_f=C3=BCr_M=C3=A4rz?=\r\n"
        "\r\nText\r\n",
        QStringLiteral("Von: Jörg <joerg@example.org>\nAn: Üli <ueli@example.org>\n"
                       "Betreff: Überweisung für März\n\nText\n"));
    row("quoted-printable, ISO-8859-1",
        Head + "Content-Type: text/plain; charset=ISO-8859-1\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
               "Gr=FC=DFe aus K=F6ln, mit einer sehr langen Zeile, die weich =\r\n"
               "umbrochen ist.\r\n",
        ShownHead + QStringLiteral(
                        "Grüße aus Köln, mit einer sehr langen Zeile, die weich umbrochen ist.\n"));
    row("base64, UTF-8",
        Head + "Content-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n"
               "R3LDvMOfZSBhdXMgS8O2bG4g8J+Ygg==\r\n",
        ShownHead + QStringLiteral("Grüße aus Köln \U0001F602"));
    row("multipart/alternative takes the plain text",
        Head + "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
               "Vorwort f\xfcr alte Programme\r\n"
               "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML</p>\r\n"
               "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: quoted-printable\r\n\r\nNur =C3=A4 Text\r\n"
               "--b1--\r\n",
        ShownHead + QStringLiteral("Nur ä Text"));
    row("HTML only, reduced to text",
        Head + "Content-Type: text/html; charset=windows-1252\r\n\r\n"
               "<html><head><title>T</title><style>p { color: red }</style></head>\r\n"
               "<body><p>Hallo&nbsp;<b>Anna</b>,</p><img src=\"http://tracker.example/p.png\">\r\n"
               "<script>alert(1)</script><!-- Kommentar -->\r\n"
               "<p>Preis: 5 \x80 &amp; &lt;mehr&gt; &#228;&#x1F600;</p><br>Ende</body></html>\r\n",
        ShownHead + QStringLiteral("Hallo Anna,\n\nPreis: 5 € & <mehr> ä\U0001F600\n\nEnde"));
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
    row("US-ASCII claimed, 8-bit sent",
        Head + "Content-Type: text/plain; charset=us-ascii\r\n\r\nK\xf6ln\r\n",
        ShownHead + QStringLiteral("Köln\n"));
    row("attachment only",
        Head + "Content-Type: multipart/mixed; boundary=\"b3\"\r\n\r\n"
               "--b3\r\nContent-Type: application/pdf\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b3--\r\n",
        ShownHead + QString::fromUtf8(NoTextPart));
    row("text attachment after the body",
        Head + "Content-Type: multipart/mixed; boundary=\"b4\"\r\n\r\n"
               "--b4\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Disposition: attachment; filename=a.txt\r\n\r\nAnhang\r\n"
               "--b4\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nBrieftext\r\n--b4--\r\n",
        ShownHead + QStringLiteral("Brieftext"));
    row("head only", Head, ShownHead);
    QTest::newRow("nothing") << QStringLiteral("+OK\r\n.\r\n") << QStringLiteral("( - leer - )");
}

void TestMessagePreview::readableText() {
    QFETCH(QString, reply);
    QFETCH(QString, readable);
    QCOMPARE(ReadableMessageText(reply), readable);
}

QTEST_GUILESS_MAIN(TestMessagePreview)
#include "tst_messagepreview.moc"
