/*
 * Tests the masking done by VisibleText, VisibleLine and ViewText, and the limits ViewText puts on
 * each line and on the whole text.
 */
#include "util/visibletext.h"

#include <QTest>

// Characters that change how text around them is drawn are shown as "?"; text views get
// bounded lines.
class TestVisibleText : public QObject {
    Q_OBJECT

private slots:
    void maskedCharacters_data();
    void maskedCharacters();
    void unchangedTextIsShared();
    void viewText_data();
    void viewText();
};

void TestVisibleText::maskedCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("visible"); // several lines: tab and line breaks stay
    QTest::addColumn<QString>("line");    // one line: they go as well

    // Every row here is checked with all three functions. The visible column also serves for
    // ViewText, since no row holds a long line.
    const auto row = [](const char* name, const QString& text, const QString& visible,
                        const QString& line) { QTest::newRow(name) << text << visible << line; };
    row("plain text, umlauts, emoji", QStringLiteral("Grüße \U0001F600 ok"),
        QStringLiteral("Grüße \U0001F600 ok"), QStringLiteral("Grüße \U0001F600 ok"));
    row("right-to-left override", QStringLiteral("Rechnung \u202Efdp.exe"),
        QStringLiteral("Rechnung ?fdp.exe"), QStringLiteral("Rechnung ?fdp.exe"));
    row("embeddings, pop", QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De"),
        QStringLiteral("a?b?c?d?e"), QStringLiteral("a?b?c?d?e"));
    row("isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069"), QStringLiteral("?a?b?c?"),
        QStringLiteral("?a?b?c?"));
    row("directional marks", QStringLiteral("a\u200Eb\u200Fc\u061Cd"), QStringLiteral("a?b?c?d"),
        QStringLiteral("a?b?c?d"));
    row("BEL, ESC, DEL, NUL", QString(QStringLiteral("\x07\x1b[31mrot\x7f")) + QChar(0),
        QStringLiteral("??[31mrot??"), QStringLiteral("??[31mrot??"));
    // C1 controls such as U+0085 and U+009B are masked just like BEL, ESC, DEL and NUL.
    row("C1 controls", QStringLiteral("\u0085a\u009bb"), QStringLiteral("?a?b"),
        QStringLiteral("?a?b"));
    row("zero-width and other format characters",
        QStringLiteral("p\u200Ba\u200Cy\u200Dp\u2060a\uFEFFl\u00AD!"),
        QStringLiteral("p?a?y?p?a?l?!"), QStringLiteral("p?a?y?p?a?l?!"));
    // This character is a surrogate pair in the QString, yet it becomes a single "?".
    row("format character outside the BMP", QStringLiteral("a\U000E0041b"), QStringLiteral("a?b"),
        QStringLiteral("a?b"));
    row("tab and line breaks", QStringLiteral("a\tb\r\nc\rd\ne\u2028f\u2029"),
        QStringLiteral("a\tb\r\nc\rd\ne\u2028f\u2029"), QStringLiteral("a?b??c?d?e?f?"));
    row("form feed and vertical tab", QStringLiteral("a\fb\vc"), QStringLiteral("a?b?c"),
        QStringLiteral("a?b?c"));
}

void TestVisibleText::maskedCharacters() {
    QFETCH(QString, text);
    QFETCH(QString, visible);
    QFETCH(QString, line);
    QCOMPARE(VisibleText(text), visible);
    QCOMPARE(VisibleLine(text), line);
    // A text view draws the same characters.
    QCOMPARE(ViewText(text), visible);
}

void TestVisibleText::unchangedTextIsShared() {
    const QString text = QString::fromUtf8("Köln\tBonn\r\n");
    // When nothing needs masking, VisibleText returns data shared with its argument rather than a
    // copy.
    QVERIFY(VisibleText(text).isSharedWith(text));
}

void TestVisibleText::viewText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // A line may hold MaxViewLineLength characters. A longer line keeps that many, gets the
    // ellipsis U+2026, and keeps its line break.
    const QString longest(MaxViewLineLength, u'a');
    const QString cutLine = longest + QChar(0x2026);
    QTest::newRow("lines of the longest length stay")
        << longest + "\r\n" + longest << longest + "\r\n" + longest;
    QTest::newRow("longer lines cut, their line breaks kept")
        << longest + "bc\r\nkurz\n" + longest + "x\r" + longest + "yz"
        << cutLine + "\r\nkurz\n" + cutLine + "\r" + cutLine;
    // The limit falls between the two halves of the emoji's surrogate pair, so the cut comes
    // before the whole pair.
    QTest::newRow("a surrogate pair is not split")
        << QString(MaxViewLineLength - 1, u'a') + QStringLiteral("\U0001F600")
        << QString(MaxViewLineLength - 1, u'a') + QChar(0x2026);
    // Each line is 100 characters including its LF. Only as many whole lines as fit in
    // MaxViewLength are kept before ViewTextCut is appended, so the five extra lines go.
    const QString line = QString(99, u'x') + QLatin1Char('\n');
    const qsizetype fitting = MaxViewLength / line.size();
    QTest::newRow("the whole cut after whole lines")
        << line.repeated(fitting + 5) << line.repeated(fitting) + QString::fromUtf8(ViewTextCut);
    // The override still shows as "?" in a cut line and counts as one character. The text is one
    // character too long, so the last a gives way to the ellipsis.
    QTest::newRow("a cut line still masked")
        << QStringLiteral("\u202E") + longest
        << QStringLiteral("?") + longest.chopped(1) + QChar(0x2026);
}

void TestVisibleText::viewText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ViewText(text), shown);
}

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visibletext.moc"
