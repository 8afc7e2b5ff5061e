#pragma once

#include <QString>

// Certificates that the user chose to trust for good although they could not be verified: the
// SHA-256 fingerprint of one certificate per server and port, each under a key of its own in
// the settings store ("CERT_" + server + ":" + port). A kept fingerprint is compared exactly;
// a server that shows any other certificate is asked about again.
namespace CertificateTrust {

// The settings key for the server (host names compared without regard to case) and port.
QString Key(const QString& server, int port);

// The fingerprint kept for the server and port, or empty.
QString KeptFingerprint(const QString& server, int port);

// True when fingerprint is the one kept for the server and port.
bool IsTrusted(const QString& server, int port, const QString& fingerprint);

// Keeps fingerprint for the server and port, in place of any kept before.
void Trust(const QString& server, int port, const QString& fingerprint);

} // namespace CertificateTrust
