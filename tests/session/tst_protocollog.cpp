/*
 * Checks SizeText's German size strings and ProtocolLog's handling of its text. Each entry appends
 * characters in one colour, kept as runs that cover the text without gaps. When the text goes over
 * LogLimit, one cut removes CutLength characters from the front, or everything above the limit if
 * that is more. A notice stands in at the front, and cutAway reports how many characters went. The
 * next cut removes the previous notice with the old text, so only one notice is ever present.
 */
#include "session/protocollog.h"
#include "session/sizetext.h"

#include <QLocale>

#include <QTest>
#include <algorithm>

class TestProtocolLog : public QObject {
    Q_OBJECT

private slots:
    // Set once for the whole test so that sizes come out with a decimal comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    void sizeText_data();
    void sizeText();
    void entryFormatsAndColours();
    void noCutAtTheLimit();
    void oneCharacterOverCutsOnce();
    void hugeEntryIsCutAtOnce_data();
    void hugeEntryIsCutAtOnce();
    void secondCutRemovesTheFirstNotice();
    void cutSplitsColourRuns();
};

void TestProtocolLog::sizeText_data() {
    QTest::addColumn<double>("bytes");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("keepZeros");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << 0.0 << 0 << false << "0 Byte";
    QTest::newRow("1023") << 1023.0 << 0 << false << "1023 Byte";
    // 1024 is the first size shown in KB; 1023 stays in bytes.
    QTest::newRow("1024") << 1024.0 << 0 << false << "1 KB";
    QTest::newRow("1536 one decimal") << 1536.0 << 1 << false << "1,5 KB";
    // Without keepZeros trailing zeros are dropped, so 1,00 becomes "1"; the next row keeps them.
    QTest::newRow("1024 two decimals") << 1024.0 << 2 << false << "1 KB";
    QTest::newRow("1024 two decimals kept") << 1024.0 << 2 << true << "1,00 KB";
    QTest::newRow("cut notice") << 51200.0 << 0 << false << "50 KB";
    // 2560 bytes is 2.5 KB, and the half rounds up to 3.
    QTest::newRow("half rounds away from zero") << 2560.0 << 0 << false << "3 KB";
    // 1280 bytes is 1.25 KB, which rounds to 1,3 at one place.
    QTest::newRow("1.25 KB to one place") << 1280.0 << 1 << false << "1,3 KB";
    QTest::newRow("1 MB") << 1048576.0 << 0 << false << "1 MB";
    QTest::newRow("1 GB") << 1073741824.0 << 0 << false << "1 GB";
    QTest::newRow("1 TB") << 1099511627776.0 << 0 << false << "1 TB";
    QTest::newRow("no thousands separator") << 1023.0 * 1024 * 1024 << 0 << false << "1023 MB";
}

void TestProtocolLog::sizeText() {
    QFETCH(double, bytes);
    QFETCH(int, decimals);
    QFETCH(bool, keepZeros);
    QFETCH(QString, expected);
    QCOMPARE(SizeText(bytes, decimals, keepZeros), expected);
}

void TestProtocolLog::entryFormatsAndColours() {
    ProtocolLog log;
    log.LogReceived(QStringLiteral("+OK ready"));
    log.LogInfo(QStringLiteral("Verbindung zum Server steht"));
    log.AppendLog(QStringLiteral("x"), ProtocolLog::red());

    const QString received = QStringLiteral("<-- RECEIVED: +OK ready");
    const QString info = QStringLiteral("     [ Verbindung zum Server steht ]\r\n\r\n");
    // A received chunk without a line end runs straight into the next entry.
    QCOMPARE(log.text(), received + info + QStringLiteral("x"));
    QCOMPARE(log.colourAt(0), ProtocolLog::blue());
    // The blue run covers the received entry up to its last character, and black starts right
    // after it.
    QCOMPARE(log.colourAt(received.size() - 1), ProtocolLog::blue());
    QCOMPARE(log.colourAt(received.size()), ProtocolLog::black());
    QCOMPARE(log.colourAt(log.text().size() - 1), ProtocolLog::red());
}

static const QString notice = QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]\r\n");

void TestProtocolLog::noCutAtTheLimit() {
    ProtocolLog log;
    log.AppendLog(QString(ProtocolLog::LogLimit - 1, QLatin1Char('a')), ProtocolLog::black());
    log.AppendLog(QStringLiteral("b"), ProtocolLog::red());
    // LogLimit - 1 plus one character makes 51200, the limit itself, and a log exactly at the
    // limit is not cut.
    QCOMPARE(log.text().size(), 51200);
    QVERIFY(!log.text().contains(QStringLiteral("gekürzt")));
}

void TestProtocolLog::oneCharacterOverCutsOnce() {
    ProtocolLog log;
    QList<int> cuts;
    connect(&log, &ProtocolLog::cutAway, [&](int removed) { cuts << removed; });
    // 10240 'h' and the 'tail' together fill the log exactly to the limit.
    const QString tail = QString(ProtocolLog::LogLimit - 10240, QLatin1Char('t'));
    log.AppendLog(QString(10240, QLatin1Char('h')), ProtocolLog::black());
    log.AppendLog(tail, ProtocolLog::blue());
    QCOMPARE(cuts, QList<int>());
    log.AppendLog(QStringLiteral("!"), ProtocolLog::red());

    // The one character over leads to one cut of CutLength = 10240, since 10240 is more than the
    // one character above the limit.
    QCOMPARE(cuts, QList<int>{10240});
    QCOMPARE(log.text(), notice + tail + QStringLiteral("!"));
    // 51201 characters minus the 10240 cut away, plus the notice: only the 'h' head has gone.
    QCOMPARE(log.text().size(), 51201 - 10240 + notice.size());
}

void TestProtocolLog::hugeEntryIsCutAtOnce_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("entry");
    QTest::newRow("empty log, just over") << 0 << ProtocolLog::LogLimit + 1;
    QTest::newRow("empty log, cut plus 20000") << 0 << ProtocolLog::LogLimit + 20000;
    // With 50000 before, a 65536 chunk makes 115536, or 64336 over the limit, which is more than
    // CutLength, so everything above the limit is cut.
    QTest::newRow("full log, 64 KiB chunk") << 50000 << 65536;
    QTest::newRow("full log, 5 MB chunk") << 50000 << 5 * 1024 * 1024;
}

// However large an entry is, one cut brings the log back to its limit plus the notice, and the
// newest characters stay.
void TestProtocolLog::hugeEntryIsCutAtOnce() {
    QFETCH(int, before);
    QFETCH(int, entry);
    ProtocolLog log;
    log.AppendLog(QString(before, QLatin1Char('a')), ProtocolLog::black());
    int cuts = 0;
    // Connected after the first entry, so only the cut caused by the big entry is counted.
    connect(&log, &ProtocolLog::cutAway, [&] { ++cuts; });
    QString big(entry, QLatin1Char('x'));
    // The last character is marked so the test can show that the newest text survives the cut.
    big[entry - 1] = QLatin1Char('!');
    log.AppendLog(big, ProtocolLog::blue());

    QCOMPARE(cuts, 1);
    // CutLength where that suffices, otherwise all above the limit.
    const int total = before + entry;
    QCOMPARE(log.text().size(),
             total - std::max(ProtocolLog::CutLength, total - ProtocolLog::LogLimit) +
                 notice.size());
    QVERIFY(log.text().size() <= ProtocolLog::LogLimit + notice.size());
    QVERIFY(log.text().startsWith(notice));
    QVERIFY(log.text().endsWith(QStringLiteral("x!")));
    QCOMPARE(log.text().count(QStringLiteral("gekürzt")), 1);

    // The next entry that goes over cuts the ordinary length again, the old notice with it.
    log.LogInfo(QString(ProtocolLog::CutLength, QLatin1Char('n')));
    // The cut caused by this entry has also removed the first notice, leaving exactly one.
    QCOMPARE(log.text().count(QStringLiteral("gekürzt")), 1);
    QVERIFY(log.text().size() <= ProtocolLog::LogLimit + notice.size());
}

void TestProtocolLog::secondCutRemovesTheFirstNotice() {
    ProtocolLog log;
    // Twenty entries of 5000 characters make 100000 in all, so the log is cut several times.
    for (int i = 0; i < 20; ++i)
        log.AppendLog(QString(5000, QLatin1Char('a' + i)), ProtocolLog::black());
    QCOMPARE(log.text().count(QStringLiteral("gekürzt")), 1);
    QVERIFY(log.text().startsWith(notice));
    // The limit here holds with the notice included.
    QVERIFY(log.text().size() <= ProtocolLog::LogLimit);
    QVERIFY(log.text().endsWith(QString(5000, QLatin1Char('a' + 19))));
}

void TestProtocolLog::cutSplitsColourRuns() {
    ProtocolLog log;
    // 10000 red and 41200 blue fill the log to 51200, so the 'k' brings a cut of 10240: all of the
    // red and the first 240 blue.
    log.AppendLog(QString(10000, QLatin1Char('r')), ProtocolLog::red());
    log.AppendLog(QString(41200, QLatin1Char('b')), ProtocolLog::blue());
    log.AppendLog(QStringLiteral("k"), ProtocolLog::black());

    // The notice takes the colour of the first character it replaces.
    QCOMPARE(log.colourAt(0), ProtocolLog::red());
    // The notice takes the red of the first character removed, and blue follows straight after it.
    QCOMPARE(log.colourAt(notice.size() - 1), ProtocolLog::red());
    QCOMPARE(log.colourAt(notice.size()), ProtocolLog::blue());
    QCOMPARE(log.colourAt(log.text().size() - 1), ProtocolLog::black());
    // The run lengths add up to the text's length, so the cut leaves no run half counted or lost.
    int total = 0;
    for (const auto& run : log.runs())
        total += run.length;
    QCOMPARE(total, log.text().size());
}

QTEST_GUILESS_MAIN(TestProtocolLog)
#include "tst_protocollog.moc"
