#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Puts messages into a Maildir for a real POP3 server to serve, and tells afterwards which of
// them are left. Messages are written unchanged (CR LF or LF line ends as given) through tmp/
// into new/ or cur/, under names that sort in the order of writing, which is the order in
// which Dovecot numbers them. When running as root, everything written is handed to the owner
// of the Maildir folder (the server's mail user), so the server can read and delete it.
class MaildirWriter {
public:
    enum class Folder { New, Cur };

    explicit MaildirWriter(const QString& maildir);

    QString path() const { return maildir_; }

    // Writes one message; returns the path of its file, or an empty text on failure
    // (errorString() says why).
    QString add(const QByteArray& message, Folder folder = Folder::New);

    // The Message-ID header values (angle brackets included) of the messages now in new/ and
    // cur/, in the order of their file names; a message without one gives an empty entry.
    QStringList messageIds() const;
    // The paths of the message files now in new/ and cur/.
    QStringList messageFiles() const;

    QString errorString() const { return error_; }

    // A small message with CR LF line ends and the header lines From, To, Subject, Date and
    // Message-ID "<id>".
    static QByteArray sampleMessage(const QByteArray& id, const QByteArray& subject,
                                    const QByteArray& body = "Hallo Anna,\r\nbis morgen.\r\n");
    // The size POP3 reports for a message: every line end counted as CR LF.
    static qint64 pop3Size(const QByteArray& message);

private:
    bool prepareFolders();
    bool handOver(const QString& path);

    QString maildir_;
    QString error_;
};
