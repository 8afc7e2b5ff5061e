#include "list/messagerow.h"

#include <algorithm>

// The texts are copied into a string of the new length: a row's texts are set a few times
// while its replies arrive, and a string grown in place would keep room it never uses.
void MessageRow::setField(int f, QStringView value) {
    const auto i = static_cast<size_t>(f);
    const qsizetype begin = f == 0 ? 0 : ends_[i - 1];
    const qsizetype end = ends_[i];
    const qsizetype delta = value.size() - (end - begin);
    if (delta == 0 && value == QStringView(texts_).sliced(begin, end - begin))
        return;
    QString texts(texts_.size() + delta, Qt::Uninitialized);
    QChar* out = texts.data();
    out = std::copy_n(texts_.constData(), begin, out);
    out = std::copy_n(value.data(), value.size(), out);
    std::copy(texts_.constData() + end, texts_.constData() + texts_.size(), out);
    texts_ = std::move(texts);
    for (size_t j = i; j < ends_.size(); ++j)
        ends_[j] = static_cast<quint32>(ends_[j] + delta);
}

void MessageRow::setReadable(int k, QStringView readable) {
    const quint8 bit = static_cast<quint8>(1u << k);
    if (readable == field(k)) {
        readableSet_ &= static_cast<quint8>(~bit);
        setField(ReadableField(k), {});
    } else {
        setField(ReadableField(k), readable);
        readableSet_ |= bit;
    }
}
