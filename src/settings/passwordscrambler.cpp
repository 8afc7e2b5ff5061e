#include "settings/passwordscrambler.h"

#include "util/kvsammlung2divfu.h"
#include "util/numerictext.h"

#include <QRandomGenerator>

namespace {

constexpr int GroupLength = 4;
constexpr ushort Unrepresentable = '?';

// Hexadecimal digits from the start of text, stopping at the first other character; no digit
// at all reads as 0.
int ReadHex(QStringView text) {
    int value = 0;
    for (const QChar ch : text) {
        const int digit = QStringView(u"0123456789abcdef").indexOf(ch.toLower());
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

QString Unscramble(const QString& stored) {
    const int key = ReadHex(QStringView(stored).right(GroupLength));
    QString password;
    // A group starts every four characters as long as its start lies before the last four; with
    // a length that is no multiple of four the last group overlaps the key.
    for (qsizetype start = 0; start + GroupLength < stored.size(); start += GroupLength) {
        const int group = ReadHex(QStringView(stored).mid(start, GroupLength));
        const int code = (group & 0xFF0) >> 4;
        const int position = int(password.size()) + 1;
        password += QChar(char16_t(code ^ ScrambleKeyByte(key, position)));
    }
    return password;
}

} // namespace

int ScrambleKeyByte(int key, int position) {
    return RoundHalfEven(key / double(1 << (position % 8))) & 0xFF;
}

QString ScramblePasswordWith(const QString& text, const ScrambleRandom& random) {
    const int key = int(random(65536));
    QString stored;
    stored.reserve(GroupLength * (text.size() + 1));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort unicode = text[i].unicode();
        const int code = unicode > 0xFF ? Unrepresentable : unicode;
        const int keyByte = ScrambleKeyByte(key, int(i) + 1);
        const int high = int(random(16));
        const int low = int(random(16));
        stored += KVSAMMLUNG2DIVFU::HexText(high * 4096 + (code ^ keyByte) * 16 + low, GroupLength);
    }
    stored += KVSAMMLUNG2DIVFU::HexText(key, GroupLength);
    return stored;
}

QString ScramblePassword(const QString& text, bool encode) {
    if (!encode)
        return Unscramble(text);
    return ScramblePasswordWith(
        text, [](quint32 bound) { return QRandomGenerator::global()->bounded(bound); });
}
