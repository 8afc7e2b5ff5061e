#include "list/messagelistorder.h"

#include <QString>

#include <algorithm>
#include <limits>

namespace {

// A row's place in the sort and the part of its key the current pass looks at: the next eight
// bytes as one big-endian number, padded with zeros, and how many units of the key are left
// from there on, up to one more than fit in the number. Two rows whose numbers are equal order
// by what is left: the key that ends first goes first, and where both go on, the next eight
// bytes decide.
struct Entry {
    quint64 chunk;
    quint32 left;
    int index;
};

// Groups of at most this many rows are put in order in place.
constexpr ptrdiff_t SmallGroup = 16;

// KeyOf gives the key of an index as a std::span<const Unit>.
template <typename Unit, typename KeyOf> class RadixSort {
public:
    static constexpr size_t PerChunk = sizeof(quint64) / sizeof(Unit);

    RadixSort(size_t count, KeyOf keyOf, bool ascending)
        : count_(count)
        , keyOf_(keyOf)
        , ascending_(ascending) {}

    void sort(std::vector<int>& order) {
        // The first pass reads the keys in the order the rows are kept, which is the order of
        // their memory.
        std::vector<Entry> first(count_);
        for (size_t i = 0; i < count_; ++i)
            first[i] = load(static_cast<int>(i), 0);
        entries_.resize(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            entries_[i] = first[static_cast<size_t>(order[i])];
        first = {};
        groups_.push_back({0, entries_.size(), 0});
        while (!groups_.empty()) {
            const Group group = groups_.back();
            groups_.pop_back();
            sortGroup(group);
        }
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = entries_[i].index;
        entries_ = {};
    }

private:
    // Rows [begin, end) whose keys are equal before offset; their entries hold the part at
    // offset unless offset is past the first.
    struct Group {
        size_t begin;
        size_t end;
        size_t offset;
    };

    Entry load(int index, size_t offset) const {
        const std::span<const Unit> key = keyOf_(index);
        const size_t left = key.size() > offset ? key.size() - offset : 0;
        quint64 chunk = 0;
        for (size_t i = 0; i < PerChunk; ++i) {
            chunk <<= 8 * sizeof(Unit);
            if (i < left)
                chunk |= static_cast<quint64>(key[offset + i]);
        }
        return {chunk, static_cast<quint32>(std::min(left, PerChunk + 1)), index};
    }

    static bool same(const Entry& a, const Entry& b) {
        return a.chunk == b.chunk && a.left == b.left;
    }
    bool before(const Entry& a, const Entry& b) const {
        const Entry& x = ascending_ ? a : b;
        const Entry& y = ascending_ ? b : a;
        return x.chunk != y.chunk ? x.chunk < y.chunk : x.left < y.left;
    }

    void sortGroup(Group group) {
        if (group.end - group.begin < 2)
            return;
        const auto begin = entries_.begin() + static_cast<ptrdiff_t>(group.begin);
        const auto end = entries_.begin() + static_cast<ptrdiff_t>(group.end);
        // Keys that agree over many bytes (a long common beginning, or equal keys) move on to
        // the next part without a sort.
        for (;;) {
            if (group.offset > 0)
                for (auto it = begin; it != end; ++it)
                    *it = load(it->index, group.offset);
            const bool allSame =
                std::all_of(begin + 1, end, [&](const Entry& e) { return same(e, *begin); });
            if (!allSame)
                break;
            if (begin->left <= PerChunk)
                return; // the keys are equal
            group.offset += PerChunk;
        }
        const auto byKey = [this](const Entry& a, const Entry& b) { return before(a, b); };
        if (end - begin <= SmallGroup) {
            // Insertion sort: stable, and without the buffer std::stable_sort allocates.
            for (auto it = begin + 1; it != end; ++it) {
                const Entry e = *it;
                auto hole = it;
                for (; hole != begin && byKey(e, *(hole - 1)); --hole)
                    *hole = *(hole - 1);
                *hole = e;
            }
        } else {
            std::stable_sort(begin, end, byKey);
        }
        for (auto run = begin; run != end;) {
            const auto runEnd =
                std::find_if(run + 1, end, [&](const Entry& e) { return !same(e, *run); });
            if (runEnd - run > 1 && run->left > PerChunk)
                groups_.push_back({static_cast<size_t>(run - entries_.begin()),
                                   static_cast<size_t>(runEnd - entries_.begin()),
                                   group.offset + PerChunk});
            run = runEnd;
        }
    }

    const size_t count_;
    const KeyOf keyOf_;
    const bool ascending_;
    std::vector<Entry> entries_;
    std::vector<Group> groups_;
};

} // namespace

namespace MessageListOrder {

void SortByKeys(std::vector<int>& order, const std::vector<std::span<const quint8>>& keys,
                bool ascending) {
    const auto keyOf = [&keys](int i) { return keys[static_cast<size_t>(i)]; };
    RadixSort<quint8, decltype(keyOf)>(keys.size(), keyOf, ascending).sort(order);
}

// The texts are folded into one buffer, a text of ASCII characters alone without a string of
// its own. While no folded unit lies above 0xFF the buffer holds one byte per unit, which orders
// the same and puts twice as many units into each part; the first wider unit turns it into one
// of UTF-16 units.
void SortByFoldedTexts(std::vector<int>& order, int count,
                       const std::function<QStringView(int)>& textOf, bool ascending) {
    const auto rows = static_cast<size_t>(std::max(count, 0));
    size_t total = 0;
    for (size_t i = 0; i < rows; ++i)
        total += static_cast<size_t>(textOf(static_cast<int>(i)).size());
    std::vector<quint8> narrow;
    std::vector<char16_t> wide;
    bool isWide = false;
    narrow.reserve(total);
    const auto append = [&](char16_t unit) {
        if (isWide)
            wide.push_back(unit);
        else
            narrow.push_back(static_cast<quint8>(unit));
    };
    std::vector<size_t> ends(rows);
    for (size_t i = 0; i < rows; ++i) {
        const QStringView text = textOf(static_cast<int>(i));
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            for (const QChar c : text) {
                const char16_t u = c.unicode();
                append(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
            }
        } else {
            const QString folded = text.toString().toCaseFolded();
            const bool fitsByte = std::all_of(folded.begin(), folded.end(), [](QChar c) {
                return c.unicode() <= std::numeric_limits<quint8>::max();
            });
            if (!isWide && !fitsByte) {
                wide.reserve(total);
                wide.assign(narrow.begin(), narrow.end());
                narrow = {};
                isWide = true;
            }
            for (const QChar c : folded)
                append(c.unicode());
        }
        ends[i] = isWide ? wide.size() : narrow.size();
    }
    const auto sortBy = [&]<typename Unit>(const std::vector<Unit>& units) {
        const auto keyOf = [&](int i) {
            const auto at = static_cast<size_t>(i);
            const size_t begin = at == 0 ? 0 : ends[at - 1];
            return std::span<const Unit>(units.data() + begin, ends[at] - begin);
        };
        RadixSort<Unit, decltype(keyOf)>(rows, keyOf, ascending).sort(order);
    };
    if (isWide)
        sortBy(wide);
    else
        sortBy(narrow);
}

} // namespace MessageListOrder
