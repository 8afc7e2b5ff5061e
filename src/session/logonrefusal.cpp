/*
 * Turns a refused log-on reply into the German message the user sees. Headline picks a text by the
 * response code that ResponseCode reads from the reply, checked in a fixed order, and otherwise
 * falls back to the step's own text. The other two functions build hints that point to port 995 of
 * the trimmed server name.
 */
#include "session/logonrefusal.h"

#include "session/replytext.h"

namespace LogOnRefusal {

namespace {

// Codes are hierarchical: "SYS/TEMP/QUOTA" is a kind of "SYS/TEMP".
bool IsCode(const QString& code, QLatin1StringView name) {
    // Matches the name itself or any sub-code: "SYS/TEMP/QUOTA" matches "SYS/TEMP", "SYS/TEMPX"
    // does not. When startsWith holds and the strings differ, code is longer than name, so
    // at(name.size()) is in range.
    return code == name || (code.startsWith(name) && code.at(name.size()) == QLatin1Char('/'));
}

} // namespace

QString Headline(const QString& reply, const QString& stepText, int loginDelay) {
    const QString code = ResponseCode(reply);
    if (IsCode(code, QLatin1StringView("LOGIN-DELAY"))) {
        QString text = QStringLiteral("Der Server lässt so kurz nach der letzten Anmeldung noch "
                                      "keine neue zu");
        // A delay of 0 or less leaves the seconds out; 300 adds "(er verlangt 300 Sekunden
        // zwischen zwei Anmeldungen)".
        if (loginDelay > 0)
            text += QStringLiteral(" (er verlangt ") + QString::number(loginDelay) +
                    QStringLiteral(" Sekunden zwischen zwei Anmeldungen)");
        return text + QStringLiteral(". Bitte melden Sie sich etwas später erneut an.");
    }
    if (IsCode(code, QLatin1StringView("IN-USE")))
        return QStringLiteral("Das Postfach wird gerade von einem anderen Client benutzt, etwa "
                              "von einem anderen E-Mail-Programm. Bitte melden Sie sich erneut "
                              "an, sobald er fertig ist.");
    if (IsCode(code, QLatin1StringView("AUTH")))
        return QStringLiteral("Der Server hat Postfachname und Passwort nicht angenommen.");
    // Only the sub-codes SYS/TEMP and SYS/PERM are matched, so a bare "SYS" code matches neither
    // and falls through.
    if (IsCode(code, QLatin1StringView("SYS/TEMP")))
        return QStringLiteral("Der Server hat die Anmeldung wegen einer vorübergehenden Störung "
                              "auf seiner Seite abgelehnt, nicht wegen Postfachname oder "
                              "Passwort. Bitte melden Sie sich später erneut an.");
    if (IsCode(code, QLatin1StringView("SYS/PERM")))
        return QStringLiteral("Der Server hat die Anmeldung wegen einer dauerhaften Störung auf "
                              "seiner Seite abgelehnt, nicht wegen Postfachname oder Passwort. "
                              "Bitte wenden Sie sich an den Anbieter Ihres Postfachs.");
    // Reached when the reply has no code or one not listed above.
    return stepText;
}

QString EncryptionHint(const QString& server) {
    // Trimmed so that spaces around the entered server name do not end up in the suggested
    // "server:995".
    return QStringLiteral("Der Server nimmt Postfachname und Passwort nur über eine "
                          "verschlüsselte Verbindung an. Geben Sie als Server „") +
           server.trimmed() + QStringLiteral(":995“ ein, um sich verschlüsselt (TLS) anzumelden.");
}

QString NoClearTextLogOn(const QString& server) {
    // "\r\r" is the paragraph break used in the prompt texts.
    return QStringLiteral("Der Server bietet ohne Verschlüsselung keine Anmeldung mit "
                          "Postfachname und Passwort an. Postfachname und Passwort wurden nicht "
                          "gesendet.\r\r") +
           EncryptionHint(server);
}

} // namespace LogOnRefusal
