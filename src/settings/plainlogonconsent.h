#pragma once

#include <QString>

// What the settings store keeps about log-ons without encryption, per server and port, under a
// key of its own ("PLAIN_" + server + ":" + port): that the user let the name and password go
// in clear text to a server that offers no encryption, or that the server was seen offering
// encryption (STLS), which withdraws any such permission.
namespace PlainLogOnConsent {

enum class Kept {
    Nothing,        // never asked, or the answer was "Nein"
    Allowed,        // the user let the log-on go in clear text
    EncryptionSeen, // the server offered STLS when it was last used
};

// The settings key for the server (host names compared without regard to case) and port.
QString Key(const QString& server, int port);

Kept KeptFor(const QString& server, int port);
void Allow(const QString& server, int port);
void NoteEncryptionOffered(const QString& server, int port);

} // namespace PlainLogOnConsent
