#include "list/collationkeys.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace {

// Enough texts to share the keys of a mailbox's recurring senders and recipients, few enough to
// stay small; the whole set is forgotten when full.
constexpr qsizetype RecentLimit = 1024;

// The part of a text that is keyed, not splitting a surrogate pair.
QStringView KeyedPart(QStringView text) {
    qsizetype length = std::min(text.size(), CollationKeys::KeyedLength);
    if (length < text.size() && length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.first(length);
}

// Without a collator: the text case-folded, as big-endian UTF-16, which orders as the code
// points do.
QByteArray FoldedKey(QStringView text) {
    const QString folded = text.toString().toCaseFolded();
    QByteArray key(folded.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const char16_t c = folded[i].unicode();
        key[2 * i] = static_cast<char>(c >> 8);
        key[2 * i + 1] = static_cast<char>(c & 0xFF);
    }
    return key;
}

} // namespace

// Strength "secondary": base letters first, then accents; case is a third-level difference and
// does not count. QCollator sets up its collator for a case-insensitive German order the same
// way.
CollationKeys::CollationKeys() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("de_DE", &status);
    if (U_FAILURE(status)) {
        if (collator_)
            ucol_close(collator_);
        collator_ = nullptr;
        return;
    }
    ucol_setStrength(collator_, UCOL_SECONDARY);
}

CollationKeys::~CollationKeys() {
    if (collator_)
        ucol_close(collator_);
}

QByteArray CollationKeys::Key(QStringView text) {
    if (text.isEmpty())
        return {};
    const QString part = KeyedPart(text).toString();
    if (const auto known = recent_.constFind(part); known != recent_.cend())
        return *known;
    QByteArray key;
    if (!collator_) {
        key = FoldedKey(part);
    } else {
        const auto* chars = reinterpret_cast<const UChar*>(part.utf16());
        const auto length = static_cast<int32_t>(part.size());
        key.resize(part.size() * 2 + 16);
        int32_t size =
            ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(key.data()),
                            static_cast<int32_t>(key.size()));
        if (size > key.size()) {
            key.resize(size);
            size = ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(key.data()),
                                   size);
        }
        // The key's own terminating zero byte is not needed to compare.
        key.truncate(std::max(size - 1, 0));
        key.squeeze();
    }
    if (recent_.size() >= RecentLimit)
        recent_.clear();
    recent_.insert(part, key);
    return key;
}

int CompareKeys(const QByteArray& a, const QByteArray& b) {
    const int c = std::memcmp(a.constData(), b.constData(),
                              static_cast<size_t>(std::min(a.size(), b.size())));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
