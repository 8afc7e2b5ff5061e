#pragma once

#include "session/protocollog.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The protocol log's entries as appended, with the data of one reply joined however it arrived.
struct Transcript {
    static QString received() { return QStringLiteral("<-- RECEIVED: "); }

    explicit Transcript(ProtocolLog& log) {
        QObject::connect(&log, &ProtocolLog::appended, [this](const QString& text) {
            const bool data = text.startsWith(received());
            if (data && lastWasData_)
                entries.last() += text.mid(received().size());
            else
                entries << text;
            lastWasData_ = data;
        });
    }
    // The walk from its first LIST n on (or its STAT, for a listing by unique ids that sends no
    // LIST n), as the user reads it. With joinPieces, the walk in a form
    // that does not depend on how the network cut the replies: each command, then all of its
    // reply's data, then its info lines without repeats (a reply is judged again as more of it
    // comes, and its info line logged each time).
    QString walk(bool joinPieces = false) const {
        qsizetype first = entries.indexOf(QStringLiteral("--> SEND(1003): LIST 1\r\n"));
        if (first < 0)
            first = entries.indexOf(QStringLiteral("--> SEND(1008): STAT\r\n"));
        if (first < 0)
            return QStringLiteral("no LIST 1");
        QString text;
        QString data;
        QStringList infos;
        const auto flush = [&] {
            if (!data.isEmpty())
                text += received() + data;
            text += infos.join(QString());
            data.clear();
            infos.clear();
        };
        for (const QString& entry : entries.mid(first)) {
            if (!joinPieces) {
                text += entry;
            } else if (entry.startsWith(received())) {
                data += entry.mid(received().size());
            } else if (entry.startsWith(QStringLiteral("     [ "))) {
                if (!infos.contains(entry))
                    infos << entry;
            } else {
                flush();
                text += entry;
            }
        }
        flush();
        return text;
    }

    QStringList entries;

private:
    bool lastWasData_ = false;
};
