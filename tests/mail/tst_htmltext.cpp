/*
 * Checks TextOfHtml against a table of HTML inputs and the plain text expected from each;
 * references_data fills the rows and references compares them one by one. The rows cover named and
 * numeric references, references that stay as written when unknown, out of reach or out of range,
 * rendering hints that vanish, and markup whose paragraphs and line breaks become blank lines.
 */
#include "mail/htmltext.h"

#include <QTest>

// HTML reduced to text: character references are read a few characters ahead only.
class TestHtmlText : public QObject {
    Q_OBJECT

private slots:
    void references_data();
    void references();
};

void TestHtmlText::references_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("named and numeric") << QStringLiteral("&auml;&#252;&#xDF;&#X1F600;&hellip;")
                                       << QStringLiteral("äüß\U0001F600…");
    QTest::newRow("unknown name stays")
        << QStringLiteral("&bogus; &;") << QStringLiteral("&bogus; &;");
    // No ';' follows any '&' closely enough for the short look-ahead, so every '&' stays as typed.
    QTest::newRow("no ';' within reach stays")
        << QStringLiteral("a=1&b=2&c=3 &ampersand-ohne-ende;")
        << QStringLiteral("a=1&b=2&c=3 &ampersand-ohne-ende;");
    // The hex form fits within reach and gives the highest code point; the decimal form with
    // leading zeros is longer and stays as text.
    QTest::newRow("longest reference read")
        << QStringLiteral("&#x10FFFF;&#0001114111;") << QStringLiteral("\U0010FFFF&#0001114111;");
    QTest::newRow("invalid code points stay")
        << QStringLiteral("&#0; &#xD800; &#x110000;") << QStringLiteral("&#0; &#xD800; &#x110000;");
    QTest::newRow("rendering hints go") << QStringLiteral("Sil&shy;ben&zwnj;trennung &zwnj; x")
                                        << QStringLiteral("Silbentrennung x");
    // A long run of '&' with nothing after them checks that each one passes through unchanged.
    QTest::newRow("only '&'") << QString(5000, u'&') << QString(5000, u'&');
    QTest::newRow("markup around")
        << QStringLiteral("<p>A &amp; B</p><script>x &lt; y</script><br>C&nbsp;D")
        << QStringLiteral("A & B\n\nC D");
}

void TestHtmlText::references() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(TextOfHtml(html), text);
}

QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
