#include "session/commandtext.h"

namespace CommandText {

bool IsSingleLine(const QString& command) {
    const QString crlf = QStringLiteral("\r\n");
    const QString body = command.endsWith(crlf) ? command.chopped(2) : command;
    for (const QChar c : body) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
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
