/*
 * Checks DecodedHeaderText, which turns a header value received as one character per byte into
 * readable text. Encoded words in Q or B form are decoded by their charset. Adjacent encoded words
 * are joined across blanks before their bytes are decoded, and text between words that are not
 * adjacent is kept. Raw bytes that form valid UTF-8 are decoded too. In the rows that are plain
 * ASCII, not valid UTF-8, malformed, or of an unknown charset or encoding, the result is empty
 * rather than the input.
 */
#include "list/headertext.h"

#include <QTest>

// Header values arrive one character per byte; the readable text decodes encoded words and
// UTF-8, and is empty when there is nothing to decode.
class TestHeaderText : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
};

void TestHeaderText::decode_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("readable");

    // Latin-1 keeps one character per byte, as values are received.
    const auto bytes = [](const char* text) { return QString::fromLatin1(text); };
    const auto row = [](const char* name, const QString& received, const QString& readable) {
        QTest::newRow(name) << received << readable;
    };
    row("plain ASCII", bytes("Treffen am Donnerstag"), {});
    row("empty", {}, {});
    row("Latin-1 bytes are no UTF-8",
        bytes("Gr\xfc\xdf"
              "e"),
        {});
    row("UTF-8 bytes",
        bytes("Gr\xc3\xbc\xc3\x9f"
              "e"),
        QStringLiteral("Grüße"));
    row("broken UTF-8 stays", bytes("Gr\xc3\xbc\xc3"), {});
    row("Q, UTF-8", bytes("=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="), QStringLiteral("Grüße"));
    row("q, lower case, underscores", bytes("=?iso-8859-1?q?Gr=FC=DFe_aus_Berlin?="),
        QStringLiteral("Grüße aus Berlin"));
    row("B, UTF-8", bytes("=?UTF-8?B?R3LDvMOfZQ==?="), QStringLiteral("Grüße"));
    row("b, lower case", bytes("=?utf-8?b?R3LDvMOfZQ==?="), QStringLiteral("Grüße"));
    row("text around", bytes("Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= und mehr"),
        QStringLiteral("Re: Grüße und mehr"));
    row("adjacent words join", bytes("=?UTF-8?Q?Gr=C3=BC?= =?UTF-8?Q?=C3=9Fe?="),
        QStringLiteral("Grüße"));
    // A UTF-8 character split over two words still decodes, so the bytes of adjacent words are
    // joined before decoding.
    row("character split across words", bytes("=?UTF-8?B?R3LD?=\t =?UTF-8?B?vMOfZQ==?="),
        QStringLiteral("Grüße"));
    row("adjacent words of two charsets", bytes("=?ISO-8859-1?Q?=FC?= =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("üü"));
    row("words apart keep the text between", bytes("=?UTF-8?Q?a?= - =?UTF-8?Q?b?="),
        QStringLiteral("a - b"));
    // Charsets beyond UTF-8 and ISO-8859-1 are recognised, as the euro sign rows show.
    row("windows-1252", bytes("=?windows-1252?Q?=80_5?="), QStringLiteral("€ 5"));
    row("ISO-8859-15", bytes("=?ISO-8859-15?Q?=A4?="), QStringLiteral("€"));
    row("language suffix", bytes("=?UTF-8*de?Q?Gr=C3=BC=C3=9Fe?="), QStringLiteral("Grüße"));
    row("encoded word beside UTF-8 text", bytes("K\xc3\xb6ln =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("Köln ü"));
    row("unknown charset stays", bytes("=?x-unknown-set?Q?abc?="), {});
    row("broken Base64 stays", bytes("=?UTF-8?B?R3L!?="), {});
    row("broken Q stays", bytes("=?UTF-8?Q?a=G1?="), {});
    row("cut Q stays", bytes("=?UTF-8?Q?a=C?="), {});
    row("unknown encoding stays", bytes("=?UTF-8?X?abc?="), {});
    row("no end", bytes("=?UTF-8?Q?Gr=C3=BC"), {});
    row("markup is decoded as text", bytes("=?UTF-8?Q?<b>=C3=BC</b>?="),
        QStringLiteral("<b>ü</b>"));
    // Characters beyond one byte mean the value was not received as raw bytes, and nothing is
    // decoded.
    row("characters beyond bytes stay", QStringLiteral("Grüße €"), {});
}

void TestHeaderText::decode() {
    QFETCH(QString, received);
    QFETCH(QString, readable);
    QCOMPARE(DecodedHeaderText(received), readable);
}

QTEST_GUILESS_MAIN(TestHeaderText)
#include "tst_headertext.moc"
