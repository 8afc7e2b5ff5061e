#pragma once

#include "support/maildirwriter.h"
#include "support/testcertificates.h"

#include <QByteArrayList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A private Dovecot POP3 server on loopback for one test (scripts/dovecot-fixture.sh in a
// fresh temporary folder). The user "anna" (password "geheim") has an empty Maildir that a test
// fills before its session logs on; "leer" (password "leer") keeps an empty one. The server
// stops when the object goes.
//
//     DovecotServer dovecot;
//     QVERIFY2(dovecot.start(), qPrintable(dovecot.errorString()));
//     dovecot.fill({MaildirWriter::sampleMessage("eins@test", "Erste")});
//     ... log on to dovecot.host() : dovecot.port() as dovecot.user() / dovecot.password() ...
//     QCOMPARE(dovecot.mailbox().messageIds(), QStringList{...});
class DovecotServer {
public:
    DovecotServer();
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    // Plain: POP3 without TLS on port(); its CAPA offers no STLS.
    // PlainAndTls: also POP3 over TLS on tlsPort(), and STLS offered on port(), with the
    // certificate "server" of certificates().
    // Provider: as PlainAndTls, but a USER/PASS log-on on port() is refused until STLS has
    // encrypted the connection, as mail providers do. Its host() is 127.0.0.2, so that the
    // client's address (127.0.0.1) differs from the server's: Dovecot trusts a connection
    // between two equal addresses as secure.
    enum class Listeners { Plain, PlainAndTls, Provider };

    // Starts the server and returns once it greets (within a bounded wait); false with
    // errorString() on failure.
    bool start(Listeners listeners = Listeners::Plain);
    void stop();
    bool isRunning() const { return port_ != 0; }

    // The address of both listeners: 127.0.0.1, or 127.0.0.2 for a provider. The certificate
    // "server" is valid for both.
    QString host() const { return host_; }
    quint16 port() const { return port_; }
    quint16 tlsPort() const { return tlsPort_; }
    // The throw-away certificates of a server started with TLS.
    TestCertificates certificates() const;
    // Ends the logged-on POP3 sessions of the user from the server's side, as an administrator
    // would: the client reads "-ERR [SYS/TEMP] Server shutting down." and the connection
    // closes. False with errorString() when the user had no session.
    bool kick(const QString& user = QStringLiteral("anna"));
    QString user() const { return QStringLiteral("anna"); }
    QString password() const { return QStringLiteral("geheim"); }
    QString emptyUser() const { return QStringLiteral("leer"); }
    QString emptyUserPassword() const { return QStringLiteral("leer"); }
    // A user whose name and password hold umlauts and the euro sign; its Maildir is "umlaut".
    QString umlautUser() const { return QStringLiteral("jürgen€"); }
    QString umlautUserPassword() const { return QStringLiteral("pässwörd€"); }

    QString maildir(const QString& user = QStringLiteral("anna")) const;
    // Writes into and inspects the Maildir of the user.
    MaildirWriter mailbox(const QString& user = QStringLiteral("anna")) const;
    // Adds the messages, in this order, to the Maildir of "anna"; do it before the session
    // logs on, as a server reads the mailbox once per session. False with errorString() if a
    // message could not be written.
    bool fill(const QByteArrayList& messages);

    // How long the last start took, in milliseconds.
    qint64 startMilliseconds() const { return startMs_; }
    // Dovecot's log so far, for the failure message of a test.
    QString log() const;
    QString errorString() const { return error_; }

private:
    bool runFixture(const QStringList& arguments, QString* output);

    std::unique_ptr<QTemporaryDir> dir_;
    QString host_ = QStringLiteral("127.0.0.1");
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    qint64 startMs_ = 0;
    QString error_;
};
