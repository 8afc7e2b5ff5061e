/*
 * Checks HasLineBreakOrNul and WithLfLineBreaks against the same rows, one expected column each.
 */
#include "util/linebreaks.h"

#include <QTest>

class TestLineBreaks : public QObject {
    Q_OBJECT

private slots:
    void lineBreaks_data();
    void lineBreaks();
};

void TestLineBreaks::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("breakOrNul");
    QTest::addColumn<QString>("withLf");

    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("plain text, tab and blanks kept") << "a\tb c " << false << "a\tb c ";
    // CR LF counts as one break and every other CR or LF as one, so LF CR and CR CR LF both become
    // two LFs.
    QTest::newRow("CR LF is one break") << "a\r\nb" << true << "a\nb";
    QTest::newRow("lone CR") << "a\rb" << true << "a\nb";
    QTest::newRow("lone LF") << "a\nb" << true << "a\nb";
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << true << "a\n\nb";
    QTest::newRow("CR CR LF") << "a\r\r\nb" << true << "a\n\nb";
    QTest::newRow("break at the end") << QStringLiteral("x\r\n") << true << "x\n";
    // NUL makes HasLineBreakOrNul true, but WithLfLineBreaks leaves it unchanged.
    QTest::newRow("NUL alone is no line break")
        << QString(QStringLiteral("a")) + QChar(0) + "b" << true
        << QString(QStringLiteral("a")) + QChar(0) + "b";
    // Vertical tab, form feed and U+2028 are neither counted as breaks nor changed.
    QTest::newRow("other controls and umlauts")
        << QStringLiteral("\x0b\x0c\u2028ä") << false << QStringLiteral("\x0b\x0c\u2028ä");
}

void TestLineBreaks::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(bool, breakOrNul);
    QFETCH(QString, withLf);
    QCOMPARE(HasLineBreakOrNul(text), breakOrNul);
    QCOMPARE(WithLfLineBreaks(text), withLf);
}

QTEST_GUILESS_MAIN(TestLineBreaks)
#include "tst_linebreaks.moc"
