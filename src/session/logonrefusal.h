#pragma once

#include <QString>

// What the user is told when a server refuses the log-on, or would refuse it.
namespace LogOnRefusal {

// The headline of a refused USER or PASS. The response code of the refusal (RFC 2449, RFC
// 3206) says why where the server gives one: the mailbox is in use, the credentials were
// wrong, the server has a problem of its own, or the last log-on was too recent (loginDelay:
// the seconds the server announced, 0 when it announced none). Without such a code the step's
// own text stands.
QString Headline(const QString& reply, const QString& stepText, int loginDelay);

// The hint for a server that takes the mailbox name and password only over an encrypted
// connection: it points to port 995 of the server.
QString EncryptionHint(const QString& server);

// The message for a server that offers neither the log-on with name and password nor STLS on
// an unencrypted connection, so that nothing was sent.
QString NoClearTextLogOn(const QString& server);

} // namespace LogOnRefusal
