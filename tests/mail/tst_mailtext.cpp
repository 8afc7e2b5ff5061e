/*
 * Checks how header values, received one character per byte, become readable text through
 * ReadableHeaderText, how far it decodes when given a limit, how often it looks up a charset name,
 * and how EightBitText reads raw bytes. Each _data slot fills a table of input and expected
 * output, and the slot of the same name fetches each row and compares.
 */
#include "mail/mailtext.h"

#include "mail/charsettext.h"

#include <QTest>

// Header values arrive one character per byte. The readable text decodes encoded words and reads
// 8-bit bytes as UTF-8 where they are valid UTF-8, else as Windows-1252.
class TestMailText : public QObject {
    Q_OBJECT

private slots:
    void headerText_data();
    void headerText();
    void unchangedValueIsShared();
    void onlyTheStartIsDecoded_data();
    void onlyTheStartIsDecoded();
    void charsetNameIsTestedOnce();
    void eightBitText_data();
    void eightBitText();
};

namespace {

// Turns a byte literal into a string of one character per byte, the form in which header values
// arrive; an escape such as \xfc becomes U+00FC, not a UTF-8 sequence.
QString Bytes(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

void TestMailText::headerText_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("readable");

    const auto row = [](const char* name, const QString& received, const QString& readable) {
        QTest::newRow(name) << received << readable;
    };
    row("plain ASCII", Bytes("Treffen am Donnerstag"), QStringLiteral("Treffen am Donnerstag"));
    row("empty", {}, {});
    // The literal is split after \xdf because a following 'e' is a hex digit and would otherwise
    // become part of the escape; the same split recurs in later rows.
    row("Latin-1 bytes",
        Bytes("Gr\xfc\xdf"
              "e"),
        QStringLiteral("Grüße"));
    row("Windows-1252 bytes",
        Bytes("\x80 5 \x84"
              "a\x93"),
        QStringLiteral("€ 5 „a“"));
    row("UTF-8 bytes",
        Bytes("Gr\xc3\xbc\xc3\x9f"
              "e"),
        QStringLiteral("Grüße"));
    // Each word is judged on its own: the first word is valid UTF-8, while the second word's lone
    // \xfc falls back to Windows-1252.
    row("UTF-8 and Latin-1 words mixed", Bytes("K\xc3\xb6ln und M\xfcnchen"),
        QStringLiteral("Köln und München"));
    // The last \xc3 starts a sequence that never ends, so the word fails as UTF-8 and all its
    // bytes, even the valid pair, are read as Windows-1252.
    row("cut UTF-8 reads as Windows-1252", Bytes("Gr\xc3\xbc\xc3"), QStringLiteral("GrÃ¼Ã"));
    row("Q, UTF-8", Bytes("=?UTF-8?Q?=C3=9Cberweisung_f=C3=BCr_M=C3=A4rz?="),
        QStringLiteral("Überweisung für März"));
    row("q, lower case, Latin-1", Bytes("=?iso-8859-1?q?Gr=FC=DFe_aus_Berlin?="),
        QStringLiteral("Grüße aus Berlin"));
    row("B, UTF-8", Bytes("=?UTF-8?B?R3LDvMOfZQ==?="), QStringLiteral("Grüße"));
    row("B, ISO-8859-1", Bytes("=?ISO-8859-1?B?R3L832U=?="), QStringLiteral("Grüße"));
    // Base64 without its trailing '=' padding still decodes.
    row("B without padding", Bytes("=?UTF-8?B?R3LDvMOfZQ?="), QStringLiteral("Grüße"));
    row("emoji", Bytes("=?UTF-8?B?8J+YgA==?= Party"), QStringLiteral("\U0001F600 Party"));
    row("text around", Bytes("Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= und mehr"),
        QStringLiteral("Re: Grüße und mehr"));
    row("adjacent words join", Bytes("=?UTF-8?Q?Gr=C3=BC?= =?UTF-8?Q?=C3=9Fe?="),
        QStringLiteral("Grüße"));
    // The first word ends partway through a UTF-8 sequence; the bytes of adjacent words must be
    // joined before conversion for the character to come out whole, and the folding tab and space
    // between them are dropped.
    row("character split across folded words", Bytes("=?UTF-8?B?R3LD?=\t =?UTF-8?B?vMOfZQ==?="),
        QStringLiteral("Grüße"));
    // Adjacent words join even across charsets: each converts its own bytes, and only the
    // whitespace between them goes.
    row("adjacent words of two charsets", Bytes("=?ISO-8859-1?Q?=FC?= =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("üü"));
    // Text other than whitespace between two words is kept.
    row("words apart keep the text between", Bytes("=?UTF-8?Q?a?= - =?UTF-8?Q?b?="),
        QStringLiteral("a - b"));
    row("windows-1252 word", Bytes("=?windows-1252?Q?=80_5?="), QStringLiteral("€ 5"));
    row("ISO-8859-15 word", Bytes("=?ISO-8859-15?Q?=A4?="), QStringLiteral("€"));
    row("language suffix", Bytes("=?UTF-8*de?Q?Gr=C3=BC=C3=9Fe?="), QStringLiteral("Grüße"));
    row("encoded word beside raw UTF-8", Bytes("K\xc3\xb6ln =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("Köln ü"));
    // An unknown charset falls back to the rule for raw bytes: UTF-8 where the bytes are valid,
    // else Windows-1252.
    row("unknown charset, UTF-8 bytes", Bytes("=?x-unheard-of?Q?Gr=C3=BC=C3=9Fe?="),
        QStringLiteral("Grüße"));
    row("unknown charset, Latin-1 bytes", Bytes("=?x-unheard-of?Q?Gr=FC=DFe?="),
        QStringLiteral("Grüße"));
    // A word that fails to decode stays exactly as received, markers included.
    row("broken Base64 stays", Bytes("=?UTF-8?B?R3L!?="), Bytes("=?UTF-8?B?R3L!?="));
    // Five Base64 characters cannot be a complete encoding, since no length of 1 more than a
    // multiple of 4 is possible, so the word stays.
    row("Base64 of impossible length stays", Bytes("=?UTF-8?B?R3LDv?="),
        Bytes("=?UTF-8?B?R3LDv?="));
    // A broken word does not stop its neighbour from decoding, and because the two are not joined,
    // the space between them stays.
    row("broken word beside a good one", Bytes("=?UTF-8?B?R3L!?= =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("=?UTF-8?B?R3L!?= ü"));
    row("unknown charset beside a known one", Bytes("=?x-unheard-of?Q?=FC?= =?UTF-8?Q?=C3=BC?="),
        QStringLiteral("üü"));
    row("broken Q stays", Bytes("=?UTF-8?Q?a=G1?="), Bytes("=?UTF-8?Q?a=G1?="));
    row("cut Q stays", Bytes("=?UTF-8?Q?a=C?="), Bytes("=?UTF-8?Q?a=C?="));
    row("unknown encoding stays", Bytes("=?UTF-8?X?abc?="), Bytes("=?UTF-8?X?abc?="));
    row("no end", Bytes("=?UTF-8?Q?Gr=C3=BC"), Bytes("=?UTF-8?Q?Gr=C3=BC"));
    row("markup is decoded as text", Bytes("=?UTF-8?Q?<b>=C3=BC</b>?="),
        QStringLiteral("<b>ü</b>"));
    // Characters above U+00FF show that the value did not arrive as bytes, so nothing in it is
    // decoded, not even the encoded word.
    row("characters beyond bytes stay", QStringLiteral("Grüße € =?UTF-8?Q?a?="),
        QStringLiteral("Grüße € =?UTF-8?Q?a?="));
}

void TestMailText::headerText() {
    QFETCH(QString, received);
    QFETCH(QString, readable);
    QCOMPARE(ReadableHeaderText(received), readable);
}

// The list keeps the decoded subject beside the received one for every row: a value that needs
// no decoding must not take its memory twice.
void TestMailText::unchangedValueIsShared() {
    // The word's unknown encoding X keeps it as it is, so the value needs no change; isSharedWith
    // checks that the result uses the same implicitly shared data as the input rather than an
    // equal copy.
    const QString value = Bytes("Treffen =?UTF-8?X?a?= am Donnerstag");
    QVERIFY(ReadableHeaderText(value).isSharedWith(value));
}

// A cell shows the start of a subject: decoding stops soon after it, and what it gives is the
// start of the whole value decoded.
void TestMailText::onlyTheStartIsDecoded_data() {
    QTest::addColumn<QString>("word");

    QTest::newRow("B words") << Bytes("=?UTF-8?B?w6TDtsO8?= ");
    QTest::newRow("Q words, one charset") << Bytes("=?ISO-8859-1?Q?=E4=F6?= ");
    QTest::newRow("words and text") << Bytes("Re: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?= und ");
    QTest::newRow("empty words") << Bytes("=?UTF-8?Q?"
                                          "?=");
    QTest::newRow("UTF-8 bytes") << Bytes("K\xc3\xb6ln \xe2\x82\xac ");
    QTest::newRow("Windows-1252 bytes") << Bytes("K\xf6ln \x80 ");
}

void TestMailText::onlyTheStartIsDecoded() {
    QFETCH(QString, word);
    constexpr qsizetype enough = 1001;
    // Twenty thousand repeats make the value far longer than the limit, so decoding all of it
    // would break the upper size check.
    const QString value = word.repeated(20000);
    const QString whole = ReadableHeaderText(value);
    QString start = ReadableHeaderText(value, enough);
    // Stopped on words that gave no text: "…" says that the value goes on.
    if (start.size() < enough && start.endsWith(QChar(0x2026)))
        start.chop(1);
    // The limited result must be a prefix of the full decoding, hold at least enough characters or
    // all of the full text if that is shorter, and stay below twenty times the limit.
    QVERIFY(whole.startsWith(start));
    QVERIFY(start.size() >= std::min(enough, whole.size()));
    // A few pieces' worth at most, not the whole value's text.
    QVERIFY2(start.size() <= 20 * enough, qPrintable(QString::number(start.size())));
    // A single word, far shorter than the limit, decodes the same with or without it.
    QCOMPARE(ReadableHeaderText(word, enough), ReadableHeaderText(word));
}

void TestMailText::charsetNameIsTestedOnce() {
    // CharsetTestsMade keeps counting across calls, so only the difference made by this call is
    // checked.
    const qint64 before = CharsetTestsMade();
    const QString value =
        Bytes("=?ISO-8859-13?Q?=E4?= =?x-nur-hier?Q?=E4?= =?iso-8859-13?Q?=F6?= ").repeated(50);
    // Each space lies between adjacent encoded words and is dropped, so only the space after the
    // last word remains; x-nur-hier's =E4 comes out as 'ä' through the fallback rule.
    QCOMPARE(ReadableHeaderText(value), QStringLiteral("ääö").repeated(50) + u' ');
    // Each name once, whatever its case: one known and one unknown.
    QCOMPARE(CharsetTestsMade() - before, 2);
}

void TestMailText::eightBitText_data() {
    // EightBitText takes raw bytes, not one-character-per-byte text, and applies the same
    // UTF-8-else-Windows-1252 rule.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4\xe2\x82\xac") << QStringLiteral("ä€");
    QTest::newRow("Windows-1252") << QByteArray("\x80\xe4\x9f") << QStringLiteral("€äŸ");
    // 0x81 and 0x8D have no Windows-1252 character and come out as the control characters with the
    // same codes.
    QTest::newRow("undefined in Windows-1252")
        << QByteArray("\x81\x8d") << QStringLiteral("\u0081\u008d");
    QTest::newRow("NUL and controls stay")
        << QByteArray("a\0b\x01", 4) << QString::fromLatin1("a\0b\x01", 4);
}

void TestMailText::eightBitText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(EightBitText(bytes), text);
}

QTEST_GUILESS_MAIN(TestMailText)
#include "tst_mailtext.moc"
