/*
 * Tests NumericValue, which reads a number from text with the same rules under any locale, and
 * RoundHalfEven, which turns a double into a qint32. The overflow test ties the two together: an
 * infinite value clamps to the largest qint32.
 */
#include "util/numerictext.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

class TestNumericText : public QObject {
    Q_OBJECT

private slots:
    void numericValue_data();
    void numericValue();
    void numericValueIgnoresTheUserLocale();
    void numericValueOverflowIsInfinite();
    void roundHalfEven_data();
    void roundHalfEven();
};

void TestNumericText::numericValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Blanks, tabs and line feeds are skipped anywhere, even inside the sign, mantissa and
    // exponent, while a carriage return is not skipped. So " - 1 2 . 5 e 1" reads as -12.5e1,
    // which is -125.
    QTest::newRow("plain") << "3125" << 3125.0;
    QTest::newRow("blank inside the digits") << "31 25" << 3125.0;
    QTest::newRow("tabs and line feeds anywhere") << "\t\n 4\t2 \n" << 42.0;
    QTest::newRow("blanks inside every part") << " - 1 2 . 5 e 1" << -125.0;
    // Reading stops at the first character that cannot continue the number and keeps what came
    // before it. With no digits before that point the result is 0.
    QTest::newRow("stops at a second colon") << "31:25" << 31.0;
    QTest::newRow("trailing letters") << "12abc" << 12.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("letter first") << "x12" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << "   " << 0.0;
    QTest::newRow("carriage return is not skipped") << "\r5" << 0.0;
    QTest::newRow("negative") << "-5" << -5.0;
    QTest::newRow("explicit plus") << "+5" << 5.0;
    // Only one sign is allowed; a second sign, or a sign alone, gives 0.
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("decimal point") << "3125.5" << 3125.5;
    // Only the point is a decimal separator; a comma or a second point ends the number.
    QTest::newRow("comma ends the number") << "1,5" << 1.0;
    QTest::newRow("second point ends the number") << "1.2.3" << 1.2;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("negative leading point") << "-.5" << -0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("upper-case exponent") << "1E3" << 1000.0;
    QTest::newRow("negative exponent") << "2.5e-1" << 0.25;
    QTest::newRow("positive exponent sign") << "1e+2" << 100.0;
    // An exponent marker without digits is dropped and the mantissa kept. An exponent with no
    // mantissa gives 0.
    QTest::newRow("exponent without digits") << "7e" << 7.0;
    QTest::newRow("exponent sign without digits") << "7e+" << 7.0;
    QTest::newRow("exponent followed by letters") << "7ex" << 7.0;
    QTest::newRow("exponent without mantissa") << "e5" << 0.0;
    QTest::newRow("port after colon") << "995" << 995.0;
}

void TestNumericText::numericValue() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(NumericValue(text), expected);
}

void TestNumericText::numericValueIgnoresTheUserLocale() {
    // The default locale is restored before comparing, because a failing QCOMPARE returns from the
    // slot and would leave the German locale for the tests after it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const double withPoint = NumericValue("1.5");
    const double withComma = NumericValue("1,5");
    QLocale::setDefault(saved);
    QCOMPARE(withPoint, 1.5);
    QCOMPARE(withComma, 1.0);
}

void TestNumericText::numericValueOverflowIsInfinite() {
    QCOMPARE(NumericValue("1e999"), std::numeric_limits<double>::infinity());
    QCOMPARE(NumericValue("-1e999"), -std::numeric_limits<double>::infinity());
    // An infinite value clamps to the largest qint32 instead of wrapping.
    QCOMPARE(RoundHalfEven(NumericValue("1e999")), std::numeric_limits<qint32>::max());
}

void TestNumericText::roundHalfEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint32>("expected");

    constexpr qint32 intMax = std::numeric_limits<qint32>::max();
    constexpr qint32 intMin = std::numeric_limits<qint32>::min();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Exact halves go to the even neighbour: 3125.5 to 3126, 3124.5 to 3124 and -2.5 to -2. Every
    // other value goes to the nearer whole number.
    QTest::newRow("3125.5 up to even") << 3125.5 << 3126;
    QTest::newRow("3124.5 down to even") << 3124.5 << 3124;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("just below half") << 2.4999 << 2;
    QTest::newRow("just above half") << 2.5001 << 3;
    QTest::newRow("negative, nearer below") << -2.6 << -3;
    QTest::newRow("negative, nearer above") << -2.4 << -2;
    QTest::newRow("whole") << 3.0 << 3;
    QTest::newRow("zero") << 0.0 << 0;
    // Near the limits, 2147483646.5 rounds to the even 2147483646. 2147483647.5 would round to
    // 2147483648 and is clamped. -2147483648.5 rounds to the even -2147483648, which fits.
    QTest::newRow("half below largest int to even") << 2147483646.5 << 2147483646;
    QTest::newRow("largest int") << 2147483647.0 << intMax;
    QTest::newRow("half above largest int clamps") << 2147483647.5 << intMax;
    QTest::newRow("far above") << 1e10 << intMax;
    QTest::newRow("smallest int") << -2147483648.0 << intMin;
    QTest::newRow("half below smallest int") << -2147483648.5 << intMin;
    QTest::newRow("far below") << -1e10 << intMin;
    QTest::newRow("infinity") << infinity << intMax;
    QTest::newRow("minus infinity") << -infinity << intMin;
    // NaN has no nearest integer and gives 0.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestNumericText::roundHalfEven() {
    QFETCH(double, value);
    QFETCH(qint32, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

QTEST_GUILESS_MAIN(TestNumericText)
#include "tst_numerictext.moc"
