/*
 * Checks the password scrambling functions through their outputs: ScrambleKeyByte on its own,
 * ScramblePasswordWith fed by a scripted random source so each stored text is known in advance,
 * and ScramblePassword both ways, true to scramble with its own randomness and false to
 * unscramble. The stored form these tests expect is one four-digit hex group per character, where
 * the middle two digits carry the character XOR a key byte and the outer two are filler, followed
 * by a last group holding the 16-bit key. No test slot shares state with another.
 */
#include "settings/passwordscrambler.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Hands out fixed numbers in order (0 once they run out) and records the bounds asked for.
struct ScriptedRandom {
    // Numbers handed out in order; each call to the source takes the front one.
    QList<quint32> values;
    // Every bound passed to the source, in call order, so a test can check how many draws were
    // made and their ranges.
    QList<quint32> bounds;

    // The lambda captures this, so the ScriptedRandom must outlive every scrambling that uses the
    // returned source.
    ScrambleRandom source() {
        return [this](quint32 bound) {
            bounds << bound;
            return values.isEmpty() ? 0u : values.takeFirst();
        };
    }
};

// All 256 codes from 0 to 255, the null character included, each as one UTF-16 unit, so a round
// trip covers every byte value.
QString AllLatin1Codes() {
    QString text;
    for (int code = 0; code <= 255; ++code)
        text += QChar(char16_t(code));
    return text;
}

// The group of a scrambled text at a position counted from 1.
QString Group(const QString& stored, int position) {
    // Position 1 is characters 0 to 3; the key group follows the last character's group, so
    // position size + 1 gives the key.
    return stored.mid(4 * (position - 1), 4);
}

bool IsUpperHex(const QString& text) {
    // Lower-case digits fail, so this also checks that the scrambler writes upper case; an empty
    // text matches.
    static const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]*$"));
    return upperHex.match(text).hasMatch();
}

} // namespace

class TestPasswordScrambler : public QObject {
    Q_OBJECT

private slots:
    void keyByte_data();
    void keyByte();
    void keyBytesRepeatEveryEightPositions();
    void scrambleFixedExample();
    void scrambledKeyBytesRepeat();
    void unscramble_data();
    void unscramble();
    void fillerDigitsAreIgnored();
    void roundTripOfEveryCode_data();
    void roundTripOfEveryCode();
    void scrambledFormat_data();
    void scrambledFormat();
    void characterAbove255BecomesQuestionMark();
    void twoScramblingsDifferAndBothUnscramble();
};

void TestPasswordScrambler::keyByte_data() {
    // Each row divides the key by 2 to the power of the position modulo 8, rounds to the nearest
    // whole number with halves going to the even one, and keeps the low byte; for example 0x1FF /
    // 2 = 255.5 rounds to 256 = 0x100, whose low byte is 0.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");

    QTest::newRow("7/2 rounds to even 4, a shift gives 3") << 7 << 1 << 4;
    QTest::newRow("5/2 rounds to even 2") << 5 << 1 << 2;
    QTest::newRow("1/2 rounds to even 0") << 1 << 1 << 0;
    QTest::newRow("3/2 rounds to even 2") << 3 << 1 << 2;
    QTest::newRow("24/16 rounds up to 2") << 24 << 4 << 2;
    QTest::newRow("40/16 rounds down to 2") << 40 << 4 << 2;
    QTest::newRow("0xABCD/16 rounds up, a shift gives 0xBC") << 0xABCD << 4 << 0xBD;
    QTest::newRow("511/2 carries into the next byte") << 0x1FF << 1 << 0x00;
    QTest::newRow("65535/2 carries out of the byte") << 0xFFFF << 1 << 0x00;
    QTest::newRow("65535/128 carries out of the byte") << 0xFFFF << 7 << 0x00;
    QTest::newRow("position 8 is the low byte") << 0x1234 << 8 << 0x34;
    QTest::newRow("position 16 is the low byte") << 0x1234 << 16 << 0x34;
    QTest::newRow("position 7 divides by 128") << 0x4000 << 7 << 0x80;
    QTest::newRow("position 9 like position 1") << 7 << 9 << 4;
}

void TestPasswordScrambler::keyByte() {
    QFETCH(int, key);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(ScrambleKeyByte(key, position), expected);
}

void TestPasswordScrambler::keyBytesRepeatEveryEightPositions() {
    // Steps of 0x0123 sample keys across the 16-bit range without trying all 65536.
    for (int key = 0; key <= 0xFFFF; key += 0x0123) {
        for (int position = 1; position <= 8; ++position) {
            const int keyByte = ScrambleKeyByte(key, position);
            QVERIFY(keyByte >= 0 && keyByte <= 255);
            // The period is eight positions, so positions 9 and 17 must give the same byte as
            // position 1.
            QCOMPARE(ScrambleKeyByte(key, position + 8), keyByte);
            QCOMPARE(ScrambleKeyByte(key, position + 16), keyByte);
        }
    }
}

void TestPasswordScrambler::scrambleFixedExample() {
    // Key 0x1237 = 4663.
    // Position 1: 4663 / 2 = 2331.5, to even 2332 = 0x91C, key byte 0x1C;
    //   'A' 0x41 XOR 0x1C = 0x5D; fillers A and 5 give A5D5.
    // Position 2: 4663 / 4 = 1165.75, rounded 1166 = 0x48E, key byte 0x8E;
    //   'b' 0x62 XOR 0x8E = 0xEC; fillers 0 and F give 0ECF.
    ScriptedRandom random;
    // The first value is the key draw, then two filler draws per character, the leading digit
    // before the trailing one.
    random.values = {0x1237, 0xA, 0x5, 0x0, 0xF};
    QCOMPARE(ScramblePasswordWith(QStringLiteral("Ab"), random.source()),
             QStringLiteral("A5D50ECF1237"));
    // Exactly one key draw below 65536 and two filler draws below 16 per character; one extra draw
    // would shift every scripted value after it.
    QCOMPARE(random.bounds, (QList<quint32>{65536, 16, 16, 16, 16}));
}

void TestPasswordScrambler::scrambledKeyBytesRepeat() {
    ScriptedRandom random;
    random.values = {0xABCD};
    // Seventeen characters reach position 17, the third use of the same key byte; only the key is
    // scripted, so every filler draw gives 0.
    const QString stored = ScramblePasswordWith(QString(17, QLatin1Char('x')), random.source());
    // Seventeen character groups plus one key group.
    QCOMPARE(stored.size(), 4 * 18);
    QCOMPARE(Group(stored, 9), Group(stored, 1));
    QCOMPARE(Group(stored, 17), Group(stored, 1));
    QCOMPARE(Group(stored, 16), Group(stored, 8));
    // Position 8 uses the key's low byte: 'x' 0x78 XOR 0xCD = 0xB5.
    QCOMPARE(Group(stored, 8), QStringLiteral("0B50"));
    // Neighbouring positions use different key bytes, so equal characters do not give equal
    // groups.
    QVERIFY(Group(stored, 1) != Group(stored, 2));
    // Unscrambling needs no random source: the key is read back from the last group.
    QCOMPARE(ScramblePassword(stored, false), QString(17, QLatin1Char('x')));
}

void TestPasswordScrambler::unscramble_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one character") << "1"
                                   << "";
    // Four digits are only the key; with no group before it the password is empty.
    QTest::newRow("key alone") << "FFFF"
                               << "";
    QTest::newRow("fixed example") << "A5D50ECF1237"
                                   << "Ab";
    QTest::newRow("lower-case digits") << "a5d50ecf1237"
                                       << "Ab";
    QTest::newRow("mixed-case digits") << "A5d50EcF1237"
                                       << "Ab";
    QTest::newRow("other filler digits") << "05D0FEC01237"
                                         << "Ab";
    // Key 0x4100: key byte of position 1 is 0x2080 & 0xFF = 0x80; 0x41 XOR 0x80 = 0xC1.
    QTest::newRow("five characters, group overlaps key") << "04100" << QStringLiteral("\u00C1");
    // Key 0x1000: key byte of position 1 is 0x800 & 0xFF = 0.
    QTest::newRow("six characters") << "041000"
                                    << "A";
    // In these rows the key is the last four digits and one group is read from the start, even
    // where the two overlap.
    QTest::newRow("seven characters") << "0410000"
                                      << "A";
    QTest::newRow("eight characters") << "04100000"
                                      << "A";
    // "0A1Z" reads as 0x0A1, bits 11–4 give 0x0A.
    QTest::newRow("hex reading stops at a non-digit") << "0A1Z0000"
                                                      << "\n";
    // Two groups are read from ten characters, and with no readable hex digits each gives code 0.
    QTest::newRow("plain text gives null characters") << "Hallo Welt" << QString(2, QChar(0));
}

void TestPasswordScrambler::unscramble() {
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(ScramblePassword(stored, false), expected);
}

void TestPasswordScrambler::fillerDigitsAreIgnored() {
    const QString password = QStringLiteral("Geheim!");
    const QString stored = ScramblePassword(password, true);
    const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    for (int group = 0; group < password.size(); ++group) {
        // Offsets 0 and 3 are each group's filler digits; any hex digit there must leave the
        // password unchanged.
        for (const int offset : {0, 3}) {
            for (const QChar digit : hexDigits) {
                QString changed = stored;
                changed[4 * group + offset] = digit;
                QCOMPARE(ScramblePassword(changed, false), password);
            }
        }
    }
}

void TestPasswordScrambler::roundTripOfEveryCode_data() {
    QTest::addColumn<quint32>("key");

    // Keys at both ends of the 16-bit range and on either side of byte and sign boundaries.
    for (const quint32 key :
         {0x0000u, 0x0001u, 0x0007u, 0x00FFu, 0x0100u, 0x1237u, 0x7FFFu, 0x8000u, 0xFFFFu})
        QTest::addRow("key %04X", key) << key;
}

void TestPasswordScrambler::roundTripOfEveryCode() {
    QFETCH(quint32, key);
    const QString password = AllLatin1Codes();
    ScriptedRandom random;
    random.values << key;
    for (int i = 0; i < password.size(); ++i)
        random.values << quint32(i % 3 == 0 ? 15 : i % 3 == 1 ? 0 : 7) << 15u;

    const QString stored = ScramblePasswordWith(password, random.source());
    QCOMPARE(stored.size(), 4 * (password.size() + 1));
    QVERIFY(IsUpperHex(stored));
    // The key is written as four upper-case hex digits padded with zeros, so key 0x00FF ends the
    // text with 00FF.
    QCOMPARE(stored.right(4), QStringLiteral("%1").arg(key, 4, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(ScramblePassword(stored, false), password);
    QCOMPARE(ScramblePassword(stored.toLower(), false), password);
}

void TestPasswordScrambler::scrambledFormat_data() {
    QTest::addColumn<QString>("password");

    QTest::newRow("empty") << "";
    QTest::newRow("one character") << "a";
    QTest::newRow("blanks kept") << " Passwort 123 ";
    QTest::newRow("every Latin-1 code") << AllLatin1Codes();
    // Three hundred characters run far past the eight-position period of the key bytes.
    QTest::newRow("long") << QString(300, QLatin1Char('z'));
}

void TestPasswordScrambler::scrambledFormat() {
    QFETCH(QString, password);
    const QString stored = ScramblePassword(password, true);
    // Even an empty password gives the four-digit key group.
    QCOMPARE(stored.size(), 4 * (password.size() + 1));
    QVERIFY2(IsUpperHex(stored), qPrintable(stored));
    QCOMPARE(ScramblePassword(stored, false), password);
}

void TestPasswordScrambler::characterAbove255BecomesQuestionMark() {
    // The euro sign lies above 255 yet still takes a group of its own, so three characters give 16
    // digits.
    const QString stored = ScramblePassword(QStringLiteral("a\u20ACb"), true);
    QCOMPARE(stored.size(), 16);
    QCOMPARE(ScramblePassword(stored, false), QStringLiteral("a?b"));
}

void TestPasswordScrambler::twoScramblingsDifferAndBothUnscramble() {
    const QString password = QStringLiteral("Geheim");
    const QString first = ScramblePassword(password, true);
    const QString second = ScramblePassword(password, true);
    // Each call draws its own key and fillers, so the same password gives different stored texts.
    QVERIFY(first != second);
    QCOMPARE(ScramblePassword(first, false), password);
    QCOMPARE(ScramblePassword(second, false), password);
}

QTEST_GUILESS_MAIN(TestPasswordScrambler)
#include "tst_passwordscrambler.moc"
