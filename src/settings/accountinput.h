#pragma once

#include <QString>

// The one check of account input wherever it enters: the login dialog, the settings store, the
// keyring and the command line. A CR or LF in the server, mailbox or password would end the
// command it is sent with and smuggle in another (a password "x" CR LF "DELE 1" deletes a
// message unseen); a NUL cuts it short. Such a value is refused, never cleaned up silently.
namespace AccountInput {

// True when the value holds a CR, LF or NUL.
bool HasForbiddenCharacter(const QString& value);

// Empty when server, mailbox and password can be used; otherwise what is wrong, in German,
// naming the first field (in the dialog's order) that holds a forbidden character.
QString Problem(const QString& server, const QString& mailbox, const QString& password);

} // namespace AccountInput
