/*
 * Remembers, per account key, which unique ids were marked, and the rows of the one account last
 * kept. Keep() fills both from a list it empties, Row() hands those rows back by id while a new
 * list is read, and RestoreMarks() forgets the rows and prunes the marks to the ids the new list
 * still holds.
 */
#include "list/knownmessages.h"

#include "list/messagelist.h"

#include <utility>
#include <vector>

QString KnownMessages::ServerKey(const QString& server, int port) {
    // Example: " POP.Host " with port 110 gives "pop.host:110".
    return server.trimmed().toLower() + QLatin1Char(':') + QString::number(port);
}

QString KnownMessages::AccountKey(const QString& server, int port, const QString& mailbox) {
    return ServerKey(server, port) + QLatin1Char(' ') + mailbox;
}

void KnownMessages::Keep(const QString& account, MessageList& list) {
    QSet<QString> marked;
    for (int position = 1; position <= list.Count(); ++position) {
        const QString id = list.UniqueId(position);
        if (!id.isEmpty() && list.IsChecked(position))
            marked.insert(id);
    }
    // Replaces the account's earlier marks as a whole; the rows of only one account are held at a
    // time.
    marks_.insert(account, marked);
    rows_.clear();
    rowsAccount_ = account;
    std::vector<MessageRow> rows = list.TakeRows();
    rows_.reserve(qsizetype(rows.size()));
    for (MessageRow& row : rows) {
        const QString id = row.field(MessageRow::UniqueId).toString();
        if (!id.isEmpty())
            rows_.insert(id, std::move(row));
    }
}

const MessageRow* KnownMessages::Row(const QString& account, const QString& id) const {
    // Rows are handed back only to the account they were kept for.
    if (account != rowsAccount_ || id.isEmpty())
        return nullptr;
    const auto found = rows_.constFind(id);
    return found == rows_.cend() ? nullptr : &found.value();
}

int KnownMessages::RestoreMarks(const QString& account, MessageList& list) {
    rows_.clear();
    rowsAccount_.clear();
    dropped_ = 0;
    // A list without ids (the server gave none this time) says nothing of the marks.
    if (list.Count() == 0 || list.UniqueId(1).isEmpty())
        return 0;
    const QSet<QString> marks = marks_.value(account);
    QSet<QString> restored;
    for (int position = 1; position <= list.Count(); ++position) {
        const QString id = list.UniqueId(position);
        if (marks.contains(id)) {
            list.SetChecked(position, true);
            restored.insert(id);
        }
    }
    // Example: five remembered marks, three found in the list: two dropped, and only those three
    // stay.
    dropped_ = int(marks.size() - restored.size());
    marks_.insert(account, restored);
    return int(restored.size());
}
