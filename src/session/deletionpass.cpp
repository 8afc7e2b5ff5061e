/*
 * Runs one deletion pass over a MessageList, keeping its state in members between calls. Begin
 * resets the pass and reports whether the rows carry ids. TakeServerIds stores the server's
 * listing, and Judge checks each row against it. Deleted records the rows the server confirmed,
 * and Finish unmarks them and builds the text about withheld messages.
 */
#include "session/deletionpass.h"

#include "list/messagelist.h"
#include "session/mailboxlisting.h"
#include "session/replytext.h"

#include <algorithm>
#include <utility>

DeletionPass::DeletionPass(MessageList& list)
    : list_(list) {}

// Clears the last pass's lists and number. An empty list returns false, since row 1 is read only
// when Count is above 0.
bool DeletionPass::Begin() {
    serverIds_.clear();
    withheld_.clear();
    deletedRows_.clear();
    number_ = 0;
    // All rows carry ids, or none does.
    return list_.Count() > 0 && !list_.UniqueId(1).isEmpty();
}

bool DeletionPass::TakeServerIds(const QString& reply, int limit) {
    // A failed listing leaves serverIds_ empty, as Begin cleared it, so every row with an id is
    // then withheld by Judge.
    std::optional<QStringList> ids = MailboxListing::UniqueIds(reply, limit);
    if (!ids)
        return false;
    serverIds_ = std::move(*ids);
    return true;
}

DeletionPass::Verdict DeletionPass::Judge(int position) {
    if (!list_.IsChecked(position))
        return Verdict::Skip;
    // The number comes from the row's text, not its position: a row at position 3 showing "7" is
    // message 7.
    number_ = LeadingNumber(list_.RowText(position));
    const QString listed = list_.UniqueId(position);
    // value() gives an empty string past the listing's end, so a number beyond the server's ids,
    // or 0, is withheld too; rows without an id are deleted without this check.
    if (!listed.isEmpty() && serverIds_.value(number_ - 1) != listed) {
        withheld_.append(number_);
        return Verdict::Withhold;
    }
    return Verdict::Delete;
}

void DeletionPass::Deleted(int position) {
    deletedRows_.append(position);
}

QString DeletionPass::Finish() {
    // Marks are cleared only here, so rows stay marked when Finish is not reached.
    for (const int position : std::as_const(deletedRows_))
        list_.SetChecked(position, false);
    deletedRows_.clear();
    return withheld_.isEmpty() ? QString() : withheldText();
}

QString DeletionPass::WithheldLine(int number) {
    return QStringLiteral("Nachricht ") + QString::number(number) +
           QStringLiteral(" wird nicht gelöscht: Der Server führt unter dieser Nummer nicht die "
                          "eingelesene Nachricht (andere eindeutige Kennung)");
}

// Names up to ten of the withheld messages, and why.
QString DeletionPass::withheldText() const {
    // With 13 messages withheld, the text names the first ten and adds " und 3 weitere".
    constexpr int Named = 10;
    QStringList named;
    for (const int number : withheld_.first(std::min<qsizetype>(withheld_.size(), Named)))
        named.append(QString::number(number));
    QString text = withheld_.size() == 1 ? QStringLiteral("Die markierte Nachricht ")
                                         : QStringLiteral("Die markierten Nachrichten ");
    text += named.join(QStringLiteral(", "));
    if (withheld_.size() > Named)
        text += QStringLiteral(" und ") + QString::number(withheld_.size() - Named) +
                QStringLiteral(" weitere");
    return text +
           (withheld_.size() == 1 ? QStringLiteral(" wurde nicht gelöscht: Unter dieser Nummer "
                                                   "führt der Server inzwischen eine andere "
                                                   "Nachricht als die eingelesene.")
                                  : QStringLiteral(" wurden nicht gelöscht: Unter diesen Nummern "
                                                   "führt der Server inzwischen andere "
                                                   "Nachrichten als die eingelesenen.")) +
           QStringLiteral("\r\rDie übrigen markierten Nachrichten wurden gelöscht. Das Postfach "
                          "wird neu eingelesen; prüfen Sie dann die Markierungen.");
}
