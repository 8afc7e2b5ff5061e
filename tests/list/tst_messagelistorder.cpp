/*
 * Checks the two sorts of MessageListOrder against std::stable_sort. SortByFoldedTexts must order
 * row indexes as Qt's case-insensitive comparison of the whole texts does, and SortByKeys as
 * CompareKeys does on byte keys. Both reorder a vector of row indexes in place, ascending or
 * descending, and must keep rows with equal keys in the order the vector held them. The start
 * order is the indexes reversed, so keeping ties in index order would not pass. Random texts come
 * from fixed seeds, so every run checks the same data.
 */
#include "list/collationkeys.h"
#include "list/messagelistorder.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace {

// Indexes 0 to count - 1 in a fixed shuffled order, so that stability is seen against an order
// that is not the keys' own.
std::vector<int> StartOrder(qsizetype count) {
    // Filled 0, 1, 2, … and then reversed: for count 4 the order is 3 2 1 0.
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::reverse(order.begin(), order.end());
    return order;
}

// Many texts with a long common beginning, differing here and there in case and in a few
// characters past the first 8 and 16 units, some of them equal, some prefixes of others.
QStringList ManyTexts(int count, quint32 seed, const QString& alphabet) {
    // Seeded, so the same texts come out on every run.
    QRandomGenerator random(seed);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        // Every text starts with the same 16 units, so only what follows can tell texts apart.
        QString text = QStringLiteral("absender@example");
        // Zero to 11 extra characters drawn from the alphabet.
        const int extra = static_cast<int>(random.bounded(12u));
        for (int j = 0; j < extra; ++j)
            text += alphabet[static_cast<qsizetype>(random.bounded(alphabet.size()))];
        // About one text in three is set in capitals, which yields texts that are equal but for
        // case.
        if (random.bounded(3u) == 0)
            text = text.toUpper();
        // Cut to between 0 and 29 units, so many texts are prefixes of others and some are empty.
        texts << text.left(static_cast<qsizetype>(random.bounded(30u)));
    }
    return texts;
}

} // namespace

class TestMessageListOrder : public QObject {
    Q_OBJECT

private slots:
    void textsInCaseInsensitiveOrder_data();
    void textsInCaseInsensitiveOrder();
    void keysInByteOrder_data();
    void keysInByteOrder();
};

void TestMessageListOrder::textsInCaseInsensitiveOrder_data() {
    QTest::addColumn<QStringList>("texts");
    // A single U+0000 unit, used as an ordinary character inside a text.
    const QString zero(QChar(0));
    QTest::newRow("no rows") << QStringList{};
    QTest::newRow("one row") << QStringList{"a"};
    QTest::newRow("equal but for case") << QStringList{"same", "SAME", "other", "Same", "same"};
    QTest::newRow("prefixes around a part's end") << QStringList{"abcdefghi",
                                                                 "ab",
                                                                 "",
                                                                 "abcdefgh",
                                                                 "ABCDEFGHIJKLMNOPQ",
                                                                 "abcdefg",
                                                                 "abcdefghijklmnop",
                                                                 "abcdefghijklmnopq",
                                                                 "abc"};
    // Texts that differ only in trailing zero units must still order as the whole-text comparison
    // does, so "a" comes before "a" followed by a zero.
    QTest::newRow("zero units, padded or not")
        << QStringList{"a" + zero + "b",       "a",  "a" + zero,
                       "a" + zero + zero,      zero, "a" + zero.repeated(9) + "x",
                       "a" + zero.repeated(9), ""};
    QTest::newRow("latin-1 letters folded")
        << QStringList{QStringLiteral("Äpfel"), QStringLiteral("äpfel"), "Zebra",
                       QStringLiteral("über"),  QStringLiteral("ÜBER"),  "apfel"};
    // Characters whose case folding leaves Latin-1, such as the Kelvin sign beside k, plus a
    // private-use unit and supplementary characters stored as surrogate pairs.
    QTest::newRow("folded beyond one byte, beside plain rows")
        << QStringList{QStringLiteral("µ"),
                       QStringLiteral("Σίσυφος"),
                       QStringLiteral("σίσυφος"),
                       QStringLiteral("ς"),
                       "k",
                       QStringLiteral("\u212A"),
                       "zz",
                       QStringLiteral("\uE000"),
                       QStringLiteral("\U0001D49C"),
                       QStringLiteral("\U00010400x"),
                       QStringLiteral("\U00010428X"),
                       "Abc"};
    QTest::newRow("many with a long common beginning")
        << ManyTexts(3000, 1, QStringLiteral("abcXYZ09@."));
    QTest::newRow("many, some beyond one byte")
        << ManyTexts(3000, 2, QStringLiteral("aZ\u00C4\u00E4\u03A3\u03C3") + zero);
}

// The sort orders as the case-insensitive comparison of the whole texts does, and keeps the
// order rows with equal texts came in, either way round.
void TestMessageListOrder::textsInCaseInsensitiveOrder() {
    QFETCH(QStringList, texts);
    // The reference order: Qt's whole-string case-insensitive comparison.
    const auto compare = [&](int a, int b) {
        return QtPrivate::compareStrings(texts[a], texts[b], Qt::CaseInsensitive);
    };
    // Each direction starts again from the same reversed order.
    for (const bool ascending : {true, false}) {
        std::vector<int> order = StartOrder(texts.size());
        const std::vector<int> start = order;
        // Texts are handed over through an accessor by index; each view points into texts, which
        // outlives the call.
        MessageListOrder::SortByFoldedTexts(
            order, static_cast<int>(texts.size()), [&](int i) { return QStringView(texts[i]); },
            ascending);
        std::vector<int> expected = start;
        // stable_sort with a strict less, or a strict greater for descending, keeps equal texts in
        // start order in both directions, and SortByFoldedTexts must match that.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int c = compare(a, b);
            return ascending ? c < 0 : c > 0;
        });
        QCOMPARE(order, expected);
    }
}

void TestMessageListOrder::keysInByteOrder_data() {
    QTest::addColumn<QList<QByteArray>>("keys");
    const QByteArray zero(1, '\0');
    QTest::newRow("no rows") << QList<QByteArray>{};
    // Bytes 0x80 and 0xFF must sort above 0x7F, as unsigned bytes. A zero byte, an empty key and
    // keys that are prefixes of others test how the ends of keys compare.
    QTest::newRow("bytes above 0x7F, zero bytes, prefixes")
        << QList<QByteArray>{"\xff\x01",     "\x80", "abcdefgh", "abcdefgh" + zero, "abcdefg",
                             "abcdefgh\xff", "",     zero,       "abcdefgh",        "\x7f\xff\xff"};
    // Collation keys of many senders that share their first twenty characters.
    CollationKeys collation;
    QList<QByteArray> senders;
    for (const QString& text : ManyTexts(3000, 3, QStringLiteral("0123456789")))
        senders << collation.Key(text);
    QTest::newRow("collation keys with a long common beginning") << senders;
}

// The sort orders as CompareKeys does, stable either way round.
void TestMessageListOrder::keysInByteOrder() {
    QFETCH(QList<QByteArray>, keys);
    // The spans point into the QByteArrays held by keys, so keys must stay alive and unchanged
    // while SortByKeys runs.
    std::vector<std::span<const quint8>> spans;
    for (const QByteArray& key : keys)
        spans.emplace_back(reinterpret_cast<const quint8*>(key.constData()),
                           static_cast<size_t>(key.size()));
    for (const bool ascending : {true, false}) {
        std::vector<int> order = StartOrder(keys.size());
        std::vector<int> expected = order;
        // The same reference scheme as for texts, with CompareKeys deciding each pair.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int c = CompareKeys(keys[a], keys[b]);
            return ascending ? c < 0 : c > 0;
        });
        MessageListOrder::SortByKeys(order, spans, ascending);
        QCOMPARE(order, expected);
    }
}

QTEST_GUILESS_MAIN(TestMessageListOrder)
#include "tst_messagelistorder.moc"
