#pragma once

#include <QStringView>

#include <functional>
#include <span>
#include <vector>

// The display order of the message list's rows by their sort keys, for a whole sort.
//
// A key is a sequence of units that orders as the units do, one by one, a shorter key before a
// longer one that begins with it: the bytes of a collation key, or the UTF-16 units of a
// case-folded text. The rows are first put in order by the first eight bytes of their keys,
// held beside each row as one number; only rows whose numbers are equal are then ordered by the
// next eight bytes, and so on. A comparison never reaches into a key's own memory, which lies
// elsewhere for each row: where many keys share a long beginning ("absender1234@example.org"),
// comparing whole keys made most comparisons read two keys from far apart.
//
// The sorts are stable: rows with equal keys keep the order they have in `order`, in either
// direction.
namespace MessageListOrder {

// Sorts `order`, which holds indexes into `keys`, by those keys.
void SortByKeys(std::vector<int>& order, const std::vector<std::span<const quint8>>& keys,
                bool ascending);

// Sorts `order`, which holds indexes from 0 to count - 1, by the texts textOf gives for them,
// without regard to case: in the order of QtPrivate::compareStrings with Qt::CaseInsensitive,
// which compares the case-folded UTF-16 units.
void SortByFoldedTexts(std::vector<int>& order, int count,
                       const std::function<QStringView(int)>& textOf, bool ascending);

} // namespace MessageListOrder
