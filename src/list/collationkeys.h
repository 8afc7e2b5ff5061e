#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

struct UCollator;

// Sort keys of texts in the order of a German dictionary (DIN 5007-1: "Ä" with "A", "ß" as "ss",
// each behind its plain form where the texts are otherwise equal), without regard to case: the
// order of QCollator with a German locale and case ignored, made by the same collator (ICU's).
// Two texts compare as their keys do byte by byte (CompareKeys), so a list made its keys once
// sorts by them without collating in every comparison.
//
// The order is German whatever the user's language: the program's texts are German, and the same
// mailbox should sort alike on every machine.
class CollationKeys {
public:
    CollationKeys();
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;

    // The key of a text's first KeyedLength characters. Keys of texts that recur (a mailbox's
    // recipient, a sender, a thread's subject) share their bytes.
    QByteArray Key(QStringView text);
    static constexpr qsizetype KeyedLength = 1000;

    // Forgets the texts kept for sharing.
    void Forget() { recent_.clear(); }

private:
    UCollator* collator_ = nullptr; // null when ICU has no collator: keys are then the text
    QHash<QString, QByteArray> recent_;
};

// Orders two keys as their texts: negative, zero or positive.
int CompareKeys(const QByteArray& a, const QByteArray& b);
