#pragma once

#include <QObject>
#include <QString>

// The one client connection to the POP3 server, plain TCP or TLS. Text goes out and comes in
// as one character per byte (Latin-1). Nothing here blocks: connect and send return at once,
// and data is reported by dataArrived().
class Pop3Socket : public QObject {
    Q_OBJECT
public:
    // Why a connection attempt ended before the connection stood.
    enum class ConnectError { NoHost, HostNotFound, Refused, Unreachable, TlsHandshake, Other };
    Q_ENUM(ConnectError)

    // A server certificate that could not be verified, as the user is to see it.
    struct CertificateProblem {
        QString reasons;     // German, one line per reason
        QString fingerprint; // SHA-256 of the certificate, "AB:CD:..."
        QString subject;     // whom the certificate was issued to
    };

    using QObject::QObject;

    // Drops any open or half-open connection without sending anything. Allowed in every state.
    virtual void close() = 0;
    // Starts a connection attempt and returns at once.
    virtual void connectToHost(const QString& host, int port) = 0;
    // Hands the text to the connection unchanged, one byte per character. False when no
    // connection stands to take it; nothing is sent on a TLS connection whose handshake has not
    // finished either.
    virtual bool send(const QString& text) = 0;
    // All data received since the last call, one character per byte.
    virtual QString takeReceived() = 0;
    // Lets the handshake go on after certificateUnverified(): the certificate is accepted for
    // this one connection.
    virtual void acceptCertificate() = 0;
    // Starts the TLS handshake on a plain connection that stands (after the server has agreed
    // to STLS). The handshake ends like one at the start: encrypted(), certificateUnverified()
    // or connectFailed(TlsHandshake). False, with nothing started, when no plain connection
    // stands or data the server sent in plain text is still unread: data that came before the
    // handshake cannot belong to the encrypted conversation.
    virtual bool startTls() = 0;
    // True while the connection is encrypted.
    virtual bool isEncrypted() const = 0;
    // True when the connection's peer is on this computer's loopback interface.
    virtual bool peerIsLoopback() const = 0;

signals:
    // Data has been received; takeReceived() hands it over.
    void dataArrived();
    // The attempt started by connectToHost() failed before the connection stood. An attempt
    // that gets no answer at all is not reported: the reply time-out ends it.
    void connectFailed(Pop3Socket::ConnectError error);
    // The server closed (or the network broke) a connection that had stood.
    void connectionLost();
    // The TLS handshake has finished with a verified (or accepted) certificate; on a connection
    // encrypted from the start the greeting follows.
    void encrypted(const QString& protocol, const QString& subject, const QString& issuer);
    // The server's certificate could not be verified. The handshake waits, with nothing sent,
    // until acceptCertificate() or close(); it is reported from the event loop.
    void certificateUnverified(const Pop3Socket::CertificateProblem& problem);
};
