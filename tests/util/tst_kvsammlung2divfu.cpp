/*
 * Table-driven tests of the text helpers: placeholder filling, backslash escapes, the two combined
 * in FormatText, version strings, path ends, the program folder and hexadecimal text. Each *_data
 * slot defines rows that its partner slot runs through one call and a QCOMPARE. chooseText and the
 * program-folder check stand alone.
 */
#include "util/kvsammlung2divfu.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <limits>

using namespace KVSAMMLUNG2DIVFU;

class TestKvSammlung2DivFu : public QObject {
    Q_OBJECT

private slots:
    void replacePlaceholders_data();
    void replacePlaceholders();
    void unfoldEscapes_data();
    void unfoldEscapes();
    void formatText_data();
    void formatText();
    void chooseText();
    void versionText_data();
    void versionText();
    void versionTextOfThisProgram();
    void addBackslash_data();
    void addBackslash();
    void programFolderHoldsTheProgram();
    void hexText_data();
    void hexText();
};

void TestKvSammlung2DivFu::replacePlaceholders_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    // Only one digit after % is read, so "%10" with ten arguments is %1 followed by "0", and an
    // eleventh argument is never used.
    const QStringList ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    QTest::newRow("one placeholder twice") << "%1 und %1" << QStringList{"x"} << "x und x";
    QTest::newRow("three in any order") << "%3-%1-%2" << QStringList{"a", "b", "c"} << "c-a-b";
    QTest::newRow("missing argument is empty") << "<%2>" << QStringList{"a"} << "<>";
    // Every %1 to %9 is replaced even when there are no arguments. A missing argument counts as
    // empty, so "<%1|%9>" becomes "<|>".
    QTest::newRow("no arguments at all") << "<%1|%9>" << QStringList{} << "<|>";
    // Placeholders are filled in order from %1. In this row %1 inserts "%2", which is then filled
    // with "z". In the next row the "%1" inserted by %2 comes too late and stays.
    QTest::newRow("argument brings a later placeholder") << "%1" << QStringList{"%2", "z"} << "z";
    QTest::newRow("argument brings an earlier placeholder")
        << "%2" << QStringList{"z", "%1"} << "%1";
    QTest::newRow("ten is reached after one") << "%10" << ten << "a0";
    QTest::newRow("nine") << "%9" << ten << "i";
    QTest::newRow("two digits read as one and a digit") << "%11" << QStringList{"a"} << "a1";
    // Only % followed by 1 to 9 is a placeholder. "%%1" keeps the first % and fills the second,
    // while "%0" and a trailing % stay as they are.
    QTest::newRow("percent before placeholder") << "%%1" << QStringList{"x"} << "%x";
    QTest::newRow("lone percent stays") << "100%" << QStringList{"x"} << "100%";
    QTest::newRow("percent zero stays") << "%0" << ten << "%0";
    QTest::newRow("eleventh argument ignored") << "%1" << (ten + QStringList{"k"}) << "a";
}

void TestKvSammlung2DivFu::replacePlaceholders() {
    QFETCH(QString, templ);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(ReplacePlaceholders(templ, args), expected);
}

void TestKvSammlung2DivFu::unfoldEscapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // n stands for a carriage return, not a line feed; l gives the line feed.
    QTest::newRow("two line breaks are two carriage returns") << "\\n\\n"
                                                              << "\r\r";
    QTest::newRow("unknown escape stands for itself") << "\\x"
                                                      << "x";
    QTest::newRow("lone backslash at the end vanishes") << "abc\\"
                                                        << "abc";
    QTest::newRow("two backslashes give one") << "\\\\"
                                              << "\\";
    // Escapes are read left to right, so two backslashes and n give one backslash and a plain n.
    // Three backslashes and n give a backslash and a carriage return.
    QTest::newRow("escaped backslash does not mark the next") << "\\\\n"
                                                              << "\\n";
    QTest::newRow("three backslashes and n") << "a\\\\\\n"
                                             << "a\\\r";
    // Escape letters match in either case: t and T give a tab, h and H a double quote.
    QTest::newRow("tab, either case") << "\\t\\T"
                                      << "\t\t";
    QTest::newRow("carriage return, upper case") << "\\N"
                                                 << "\r";
    QTest::newRow("line feed, either case") << "\\l\\L"
                                            << "\n\n";
    QTest::newRow("double quote, either case") << "\\h\\H"
                                               << "\"\"";
    QTest::newRow("no escapes") << "Hallo Welt"
                                << "Hallo Welt";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only a backslash") << "\\"
                                      << "";
    QTest::newRow("line break in a message") << "Zeile 1\\nZeile 2"
                                             << "Zeile 1\rZeile 2";
}

void TestKvSammlung2DivFu::unfoldEscapes() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(UnfoldEscapes(text), expected);
}

void TestKvSammlung2DivFu::formatText_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    // FormatText fills the placeholders first and unfolds escapes afterwards, so escapes brought
    // in by arguments are unfolded too. The argument C:\temp turns its \t into a tab. The template
    // \%1 with argument n becomes \n and then a carriage return.
    QTest::newRow("placeholders and line break")
        << "Datei %1\\nnicht gefunden: %2" << QStringList{"a.htm", "b"}
        << "Datei a.htm\rnicht gefunden: b";
    QTest::newRow("escapes inside arguments are unfolded")
        << "Pfad: %1" << QStringList{"C:\\temp"} << "Pfad: C:\temp";
    QTest::newRow("escape completed by an argument") << "\\%1" << QStringList{"n"} << "\r";
    QTest::newRow("no arguments") << "\\hzitiert\\h" << QStringList{} << "\"zitiert\"";
}

void TestKvSammlung2DivFu::formatText() {
    QFETCH(QString, templ);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatText(templ, args), expected);
}

void TestKvSammlung2DivFu::chooseText() {
    QCOMPARE(ChooseText("ja", true, "nein"), QStringLiteral("ja"));
    QCOMPARE(ChooseText("ja", false, "nein"), QStringLiteral("nein"));
}

void TestKvSammlung2DivFu::versionText_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");

    // The low byte of flags picks the frame: 0 gives " (V…)", 1 the bare number, 2 " [V…]", and
    // any other value an empty string. Higher bits other than 0x100 are ignored.
    QTest::newRow("frame 0") << 0 << 1 << " (V3.15.1)";
    QTest::newRow("frame 1, bare") << 1 << 1 << "3.15.1";
    QTest::newRow("frame 2") << 2 << 1 << " [V3.15.1]";
    QTest::newRow("low byte 3 is empty") << 3 << 1 << "";
    QTest::newRow("low byte 255 is empty") << 255 << 1 << "";
    QTest::newRow("low byte 3 with 0x100 is empty") << 0x103 << 1 << "";
    QTest::newRow("other high bits ignored") << 0x201 << 1 << "3.15.1";
    // Bit 0x100 drops the revision. From revision 100 on, a letter follows, taken from revision /
    // 100 rounded half to even with 1 as a. So 150 gives 1.5, rounded to 2, b; 250 gives 2.5,
    // rounded to 2, b; 350 gives 3.5, rounded to 4, d. Revision 99 adds no letter.
    QTest::newRow("0x100, frame 0") << 0x100 << 1 << " (V3.15)";
    QTest::newRow("0x100, frame 1") << 0x101 << 1 << "3.15";
    QTest::newRow("0x100, frame 2") << 0x102 << 1 << " [V3.15]";
    QTest::newRow("0x100, revision 99") << 0x101 << 99 << "3.15";
    QTest::newRow("0x100, revision 100") << 0x101 << 100 << "3.15a";
    QTest::newRow("0x100, revision 149") << 0x101 << 149 << "3.15a";
    QTest::newRow("0x100, revision 150 rounds to even b") << 0x101 << 150 << "3.15b";
    QTest::newRow("0x100, revision 249") << 0x101 << 249 << "3.15b";
    QTest::newRow("0x100, revision 250 rounds to even b") << 0x101 << 250 << "3.15b";
    QTest::newRow("0x100, revision 251") << 0x101 << 251 << "3.15c";
    QTest::newRow("0x100, revision 350 rounds to even d") << 0x101 << 350 << "3.15d";
    // Without 0x100 the revision is printed in full, 0 included.
    QTest::newRow("revision 150 without 0x100") << 1 << 150 << "3.15.150";
    QTest::newRow("revision 0") << 1 << 0 << "3.15.0";
}

void TestKvSammlung2DivFu::versionText() {
    QFETCH(int, flags);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(VersionText(flags, 3, 15, revision), expected);
}

void TestKvSammlung2DivFu::versionTextOfThisProgram() {
    // Called with flags alone, VersionText is expected to give major 3, minor 15 and revision 1.
    QCOMPARE(VersionText(1), QStringLiteral("3.15.1"));
    QCOMPARE(VersionText(256), QStringLiteral(" (V3.15)"));
}

void TestKvSammlung2DivFu::addBackslash_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // A backslash is appended unless the path already ends in one. An empty path becomes a lone
    // backslash, and a trailing slash does not count.
    QTest::newRow("empty") << ""
                           << "\\";
    QTest::newRow("already ends in one") << "C:\\Programme\\"
                                         << "C:\\Programme\\";
    QTest::newRow("drive root") << "C:\\"
                                << "C:\\";
    QTest::newRow("folder") << "C:\\Programme"
                            << "C:\\Programme\\";
    QTest::newRow("slash is not a backslash") << "/opt/"
                                              << "/opt/\\";
    QTest::newRow("backslash inside only") << "a\\b"
                                           << "a\\b\\";
}

void TestKvSammlung2DivFu::addBackslash() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AddBackslash(path), expected);
}

// ProgramFolder must end in exactly one slash and hold the running test binary, found there as an
// executable file of the same name.
void TestKvSammlung2DivFu::programFolderHoldsTheProgram() {
    const QString folder = ProgramFolder();
    QVERIFY(folder.endsWith(QLatin1Char('/')));
    QVERIFY(!folder.endsWith(QStringLiteral("//")));
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(QFileInfo(folder + programName).isExecutable());
}

void TestKvSammlung2DivFu::hexText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    // HexText writes upper-case digits padded with zeros to width and never shortens them, so
    // 0x12345 keeps five digits at width 4.
    QTest::newRow("zero, width 4") << 0 << 4 << "0000";
    QTest::newRow("255, width 4") << 255 << 4 << "00FF";
    QTest::newRow("five digits kept at width 4") << 0x12345 << 4 << "12345";
    QTest::newRow("upper case") << 0xabc << 4 << "0ABC";
    QTest::newRow("width 8 sort key") << 0xABCDEF << 8 << "00ABCDEF";
    // Negative values appear as their 32-bit two's complement, so -1 gives FFFFFFFF at width 4.
    QTest::newRow("minus one") << -1 << 4 << "FFFFFFFF";
    QTest::newRow("smallest int") << std::numeric_limits<int>::min() << 8 << "80000000";
    QTest::newRow("largest int") << std::numeric_limits<int>::max() << 4 << "7FFFFFFF";
    // Widths 0 and 1 give as many digits as the value needs, at least one.
    QTest::newRow("width 1") << 10 << 1 << "A";
    QTest::newRow("width 0") << 10 << 0 << "A";
    QTest::newRow("zero, width 0") << 0 << 0 << "0";
}

void TestKvSammlung2DivFu::hexText() {
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(HexText(value, width), expected);
}

QTEST_GUILESS_MAIN(TestKvSammlung2DivFu)
#include "tst_kvsammlung2divfu.moc"
