/*
 * Table-driven tests of InRangeOr and GetField. Each *_data slot builds the rows, and QTest runs
 * the matching slot once per row, comparing the call's result with the expected column.
 */
#include "util/kvsammlung.h"

#include <QTest>

#include <limits>

using KVSAMMLUNG::CompareMode;

class TestKvSammlung : public QObject {
    Q_OBJECT

private slots:
    void inRangeOr_data();
    void inRangeOr();
    void getField_data();
    void getField();
};

// InRangeOr keeps a value inside the inclusive range low..high and gives fallback for any value
// outside it. With low above high no value is inside, so 8 with low 8 and high 0 gives the
// fallback 1. The fallback itself is never checked against the range.
void TestKvSammlung::inRangeOr_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("fallback");
    QTest::addColumn<int>("expected");

    constexpr int intMin = std::numeric_limits<int>::min();
    constexpr int intMax = std::numeric_limits<int>::max();
    QTest::newRow("below") << -1 << 0 << 8 << 1 << 1;
    QTest::newRow("upper bound inclusive") << 8 << 0 << 8 << 1 << 8;
    QTest::newRow("lower bound inclusive") << 0 << 0 << 8 << 1 << 0;
    QTest::newRow("above") << 9 << 0 << 8 << 1 << 1;
    QTest::newRow("inside") << 4 << 0 << 8 << 1 << 4;
    QTest::newRow("single-value range") << 3 << 3 << 3 << 7 << 3;
    QTest::newRow("low above high, value between") << 5 << 8 << 0 << 1 << 1;
    QTest::newRow("low above high, value at low") << 8 << 8 << 0 << 1 << 1;
    QTest::newRow("fallback outside range") << 20 << 0 << 8 << -1 << -1;
    // The full int limits as bounds must still count intMin as inside.
    QTest::newRow("whole int range") << intMin << intMin << intMax << 0 << intMin;
}

void TestKvSammlung::inRangeOr() {
    QFETCH(int, value);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, fallback);
    QFETCH(int, expected);
    QCOMPARE(KVSAMMLUNG::InRangeOr(value, low, high, fallback), expected);
}

// GetField counts fields from 1. It gives an empty string for n below 1, for n past the last
// field, and for an empty field between delimiters.
void TestKvSammlung::getField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<CompareMode>("mode");
    QTest::addColumn<QString>("expected");

    const auto exact = CompareMode::Exact;
    const auto ignoreCase = CompareMode::IgnoreCase;
    QTest::newRow("first of three") << "a:b:c" << 1 << ":" << exact << "a";
    QTest::newRow("middle of three") << "a:b:c" << 2 << ":" << exact << "b";
    QTest::newRow("last of three") << "a:b:c" << 3 << ":" << exact << "c";
    QTest::newRow("past the end of three") << "a:b:c" << 4 << ":" << exact << "";
    QTest::newRow("field 3 of two") << "a:b" << 3 << ":" << exact << "";
    QTest::newRow("second of four, without the rest")
        << "links:oben:breit:hoch" << 2 << ":" << exact << "oben";
    QTest::newRow("no delimiter, field 1") << "ganz" << 1 << ":" << exact << "ganz";
    QTest::newRow("no delimiter, field 2") << "ganz" << 2 << ":" << exact << "";
    QTest::newRow("adjacent delimiters give an empty field") << "a::c" << 2 << ":" << exact << "";
    QTest::newRow("field after an empty one") << "a::c" << 3 << ":" << exact << "c";
    QTest::newRow("leading delimiter") << ":a" << 1 << ":" << exact << "";
    QTest::newRow("trailing delimiter, empty last field") << "a:" << 2 << ":" << exact << "";
    QTest::newRow("empty text, field 1") << "" << 1 << ":" << exact << "";
    QTest::newRow("empty text, field 2") << "" << 2 << ":" << exact << "";
    // An empty delimiter splits at a blank instead, so field 2 of "Boxfeger Pro 3" is "Pro".
    QTest::newRow("empty delimiter is a blank, field 1")
        << "Boxfeger Pro 3" << 1 << "" << exact << "Boxfeger";
    QTest::newRow("empty delimiter is a blank, field 2")
        << "Boxfeger Pro 3" << 2 << "" << exact << "Pro";
    QTest::newRow("empty delimiter, no blank in text")
        << "Boxfeger" << 1 << "" << exact << "Boxfeger";
    QTest::newRow("delimiter of several characters") << "aXYbXYc" << 2 << "XY" << exact << "b";
    // Delimiter matches do not overlap: "a::::b" cut at "::" gives "a", "" and "b", so field 2 is
    // empty.
    QTest::newRow("overlapping delimiter candidates") << "a::::b" << 2 << "::" << exact << "";
    QTest::newRow("exact mode keeps case apart") << "aXbxc" << 2 << "x" << exact << "c";
    // IgnoreCase matches "x" against both "X" and "x", so "aXbxc" yields a, b, c. Exact splits
    // only at the lower-case x, and its field 2 is "c".
    QTest::newRow("ignore-case mode splits at both") << "aXbxc" << 2 << "x" << ignoreCase << "b";
    QTest::newRow("ignore-case mode, word delimiter")
        << "einsUNDzweiundDrei" << 3 << "und" << ignoreCase << "Drei";
    QTest::newRow("n below 1") << "a:b" << 0 << ":" << exact << "";
}

void TestKvSammlung::getField() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, delimiter);
    QFETCH(CompareMode, mode);
    QFETCH(QString, expected);
    QCOMPARE(KVSAMMLUNG::GetField(text, n, delimiter, mode), expected);
}

QTEST_GUILESS_MAIN(TestKvSammlung)
#include "tst_kvsammlung.moc"
