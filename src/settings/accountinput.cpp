/*
 * Decides whether login input can be used. Each of the three fields is checked for a CR, LF or
 * NUL, and the first field that holds one is named in a German message for the user.
 */
#include "settings/accountinput.h"

#include "util/linebreaks.h"

namespace AccountInput {

namespace {

QString fieldProblem(const QString& field) {
    return QStringLiteral("Im Feld \"") + field +
           QStringLiteral("\" steht ein Zeilenumbruch oder ein Nullzeichen. Diese Zeichen sind "
                          "in den Anmeldungsdaten nicht erlaubt.\rBitte entfernen Sie sie - oft "
                          "ist es ein beim Einfügen mitkopierter Zeilenumbruch am Ende.");
}

} // namespace

bool HasForbiddenCharacter(const QString& value) {
    return HasLineBreakOrNul(value);
}

// Checks in the dialog's order, so when several fields are bad only the first of them (server
// before mailbox before password) is reported.
QString Problem(const QString& server, const QString& mailbox, const QString& password) {
    if (HasForbiddenCharacter(server))
        return fieldProblem(QStringLiteral("POP3-Server"));
    if (HasForbiddenCharacter(mailbox))
        return fieldProblem(QStringLiteral("Postfach"));
    if (HasForbiddenCharacter(password))
        return fieldProblem(QStringLiteral("Passwort"));
    return {};
}

} // namespace AccountInput
