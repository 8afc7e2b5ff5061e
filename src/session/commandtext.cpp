/*
 * Checks that a command is a single line, turns it into wire text with one character per byte, and
 * supplies the refusal message.
 */
#include "session/commandtext.h"

#include "util/linebreaks.h"

namespace CommandText {

bool IsSingleLine(const QString& command) {
    const QString crlf = QStringLiteral("\r\n");
    // Only one trailing CR LF is removed, so "USER a\r\n\r\n" keeps a CR LF in the body and fails.
    const QStringView body =
        command.endsWith(crlf) ? QStringView(command).chopped(2) : QStringView(command);
    return !HasLineBreakOrNul(body);
}

QString WireText(const QString& command) {
    return QString::fromLatin1(command.toUtf8());
}

QString RefusedText() {
    return QStringLiteral("Ein Befehl an den POP3-Server enthielt einen Zeilenumbruch oder ein "
                          "Nullzeichen und wurde nicht gesendet. Bitte prüfen Sie Postfach und "
                          "Passwort in den Anmeldungsdaten.");
}

} // namespace CommandText
