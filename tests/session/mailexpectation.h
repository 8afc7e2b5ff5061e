#pragma once

#include "support/maildirwriter.h"

#include <QByteArrayList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <initializer_list>

// What a POP3 server must send for a message and what the message list must show for it,
// worked out from the message's own text by the rules of the list, independently of the
// program's helpers; and the numbered messages the deletion tests tell apart by Message-ID.
namespace MailExpectation {

inline QString Hex8(qint64 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The lines of a message without their line ends (CR LF or LF alike).
inline QStringList Lines(const QByteArray& message) {
    QStringList lines = QString::fromLatin1(message).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the text after the last line end
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

inline QString TrimBlanks(QString text) {
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The first word with an "@", words ending at blanks, tabs, ",", ";", "<", ">", quotes and
// parentheses, apostrophes around it dropped; words inside quoted strings and comments only
// where none outside has one; else the whole value.
inline QString Address(const QString& value) {
    const QRegularExpression ends(QStringLiteral("[ \t,;<>\"()]"));
    const auto firstWithAt = [&ends](const QString& text) {
        for (QString word : text.split(ends)) {
            if (word.contains(QLatin1Char('@'))) {
                while (word.size() > 1 && word.startsWith(QLatin1Char('\'')))
                    word.remove(0, 1);
                while (word.size() > 1 && word.endsWith(QLatin1Char('\'')))
                    word.chop(1);
                return word;
            }
        }
        return QString();
    };
    // Quoted strings (with their escapes) and comments, innermost first, become blanks.
    QString outside = value;
    const QRegularExpression quoted(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\""));
    const QRegularExpression comment(QStringLiteral("\\((?:[^()\\\\]|\\\\.)*\\)"));
    outside.replace(quoted, QStringLiteral(" "));
    for (QString before; before != outside;) {
        before = outside;
        outside.replace(comment, QStringLiteral(" "));
    }
    if (const QString word = firstWithAt(outside); !word.isEmpty())
        return word;
    if (const QString word = firstWithAt(value); !word.isEmpty())
        return word;
    return value;
}

// The header lines unfolded: a line that begins with a blank or a tab is joined to the one
// before it, without the line end.
inline QStringList HeaderLines(const QByteArray& message) {
    QStringList lines;
    for (const QString& line : Lines(message)) {
        if (line.isEmpty())
            break; // the body starts
        if (!lines.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith('\t')))
            lines.last() += line;
        else
            lines << line;
    }
    return lines;
}

// The cell of a field: the value of its last unfolded header line "name: ..." (any case),
// blanks trimmed; lines without the blank after the colon do not count.
inline QString Cell(const QByteArray& message, const QString& name, bool address) {
    const QString prefix = name + QStringLiteral(": ");
    QString cell;
    for (const QString& line : HeaderLines(message)) {
        if (line.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = TrimBlanks(line.mid(prefix.size()));
        cell = address ? Address(value) : value;
    }
    return cell;
}

// A row as "text|sub1|...|sub8|x" for message n, unmarked.
inline QString ExpectedRow(int n, const QByteArray& message) {
    const qint64 size = MaildirWriter::pop3Size(message);
    return QStringList{QString::number(n),
                       Cell(message, QStringLiteral("from"), true),
                       Cell(message, QStringLiteral("to"), true),
                       Cell(message, QStringLiteral("subject"), false),
                       Cell(message, QStringLiteral("date"), false),
                       QString::number(size),
                       QString(),
                       Hex8(n),
                       Hex8(size),
                       QString()}
        .join(QLatin1Char('|'));
}

inline QStringList ExpectedRows(const QByteArrayList& messages) {
    QStringList rows;
    for (int n = 1; n <= messages.size(); ++n)
        rows << ExpectedRow(n, messages.at(n - 1));
    return rows;
}

// The server's whole answer to "TOP n lines": status, header, the empty line and up to that
// many body lines with CR LF, dot-stuffed, and the final dot line.
inline QString ExpectedTop(const QByteArray& message, int bodyLines) {
    const QStringList lines = Lines(message);
    const qsizetype separator = lines.indexOf(QString());
    const QStringList shown = separator < 0 ? lines : lines.mid(0, separator + 1 + bodyLines);
    QString reply = QStringLiteral("+OK\r\n");
    for (const QString& line : shown)
        reply += (line.startsWith(QLatin1Char('.')) ? QStringLiteral(".") : QString()) + line +
                 QStringLiteral("\r\n");
    return reply + QStringLiteral(".\r\n");
}

// The commands of a log-on and listing of count messages on a server that offers UIDL (as
// Dovecot does): CAPA, USER, PASS, STAT, UIDL, LIST, then TOP for every message, unless the
// headers are known from the list before, as the server reads them.
inline QStringList ListingCommands(const QString& user, const QString& password, int count,
                                   bool headersKnown = false) {
    QStringList commands{
        QStringLiteral("CAPA"), QStringLiteral("USER ") + user, QStringLiteral("PASS ") + password,
        QStringLiteral("STAT"), QStringLiteral("UIDL"),         QStringLiteral("LIST")};
    for (int n = 1; n <= count && !headersKnown; ++n)
        commands << QStringLiteral("TOP %1 0").arg(n);
    return commands;
}

// Messages 1 to count, told apart by their Message-ID <m<n>@test> and subject "Nachricht n".
inline QByteArrayList Numbered(int count) {
    QByteArrayList messages;
    for (int n = 1; n <= count; ++n)
        messages << MaildirWriter::sampleMessage("m" + QByteArray::number(n) + "@test",
                                                 "Nachricht " + QByteArray::number(n));
    return messages;
}

inline QStringList Ids(std::initializer_list<int> numbers) {
    QStringList ids;
    for (int n : numbers)
        ids << QStringLiteral("<m%1@test>").arg(n);
    return ids;
}

inline QByteArrayList Pick(const QByteArrayList& messages, std::initializer_list<int> numbers) {
    QByteArrayList picked;
    for (int n : numbers)
        picked << messages.at(n - 1);
    return picked;
}

} // namespace MailExpectation
