/*
 * Writes test messages into a Maildir and reads back what is left. add() makes sure the folder and
 * its tmp, new and cur subfolders exist, writes the file under tmp, hands it to the Maildir's
 * owner when running as root, and renames it into new or cur. A failure leaves its reason in
 * error_ and gives an empty result. messageFiles() and messageIds() look only at new and cur,
 * sorted by file name, which is the writing order.
 */
#include "support/maildirwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList messageFolders{QStringLiteral("new"), QStringLiteral("cur")};

// Numbers the files of this process so that names sort in the order of writing.
int nextSerial() {
    // A function-local static shared by every writer in the process, so names from different
    // writers also sort in writing order.
    static int serial = 0;
    return ++serial;
}

} // namespace

MaildirWriter::MaildirWriter(const QString& maildir)
    : maildir_(maildir) {}

QString MaildirWriter::add(const QByteArray& message, Folder folder) {
    if (!prepareFolders())
        return {};
    // Dovecot numbers new messages by the time at the front of the name, then by the rest of
    // the name, so a zero-padded serial keeps the order within one second.
    const QString name = QStringLiteral("%1.P%2Q%3.boxfeger")
                             .arg(QDateTime::currentSecsSinceEpoch())
                             .arg(::getpid())
                             .arg(nextSerial(), 6, 10, QLatin1Char('0'));
    // The serial is padded to six digits, so serial 10 gives Q000010, which sorts after Q000009 as
    // text; unpadded, "10" would sort before "9".
    const QString tmpPath = maildir_ + QStringLiteral("/tmp/") + name;
    QFile file(tmpPath);
    // A short write also counts as failure, so a partial file is never moved on.
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size()) {
        error_ = QStringLiteral("cannot write %1: %2").arg(tmpPath, file.errorString());
        return {};
    }
    file.close();
    // Owner-only read and write. As root, handOver then gives the file to the Maildir's owner.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!handOver(tmpPath))
        return {};
    // Written in tmp/ and then moved, as Maildir asks, so the server never sees half a file.
    const QString finalPath =
        folder == Folder::New ? maildir_ + QStringLiteral("/new/") + name
                              : maildir_ + QStringLiteral("/cur/") + name + QStringLiteral(":2,");
    // The cur/ name carries the ":2," suffix with no flags after it.
    if (!QFile::rename(tmpPath, finalPath)) {
        error_ = QStringLiteral("cannot move %1 to %2").arg(tmpPath, finalPath);
        return {};
    }
    return finalPath;
}

QStringList MaildirWriter::messageFiles() const {
    QStringList files;
    for (const QString& folder : messageFolders) {
        const QDir dir(maildir_ + QLatin1Char('/') + folder);
        for (const QString& name : dir.entryList(QDir::Files))
            files.append(dir.filePath(name));
    }
    // Sorting by file name alone merges new and cur into one writing order, since both use the
    // same names with the time first.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return files;
}

QStringList MaildirWriter::messageIds() const {
    QStringList ids;
    for (const QString& path : messageFiles()) {
        QFile file(path);
        QString id;
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd()) {
                // The first empty line ends the header, so a Message-ID line in the body is never
                // taken.
                const QByteArray line = file.readLine().trimmed();
                if (line.isEmpty())
                    break;
                // Compared in lower case, so any spelling of the header name matches; mid(11)
                // skips the eleven characters of "message-id:".
                if (line.toLower().startsWith("message-id:")) {
                    id = QString::fromLatin1(line.mid(11).trimmed());
                    break;
                }
            }
        }
        // A file that cannot be opened, or that has no Message-ID, still adds an empty entry,
        // keeping ids in step with messageFiles().
        ids.append(id);
    }
    return ids;
}

QByteArray MaildirWriter::sampleMessage(const QByteArray& id, const QByteArray& subject,
                                        const QByteArray& body) {
    // Header lines end in CR LF, and an empty line separates them from the body, which is appended
    // unchanged.
    return "From: Bernd Beispiel <bernd@example.org>\r\n"
           "To: anna@example.org\r\n"
           "Subject: " +
           subject +
           "\r\n"
           "Date: Mon, 3 Mar 2025 10:15:00 +0100\r\n"
           "Message-ID: <" +
           id + ">\r\n\r\n" + body;
}

qint64 MaildirWriter::pop3Size(const QByteArray& message) {
    qint64 size = message.size();
    for (qsizetype i = 0; i < message.size(); ++i) {
        // Each LF without a CR before it adds one byte: "a\nb\r\n" is 5 bytes and has a POP3 size
        // of 6.
        if (message.at(i) == '\n' && (i == 0 || message.at(i - 1) != '\r'))
            ++size;
    }
    return size;
}

bool MaildirWriter::prepareFolders() {
    // Folders that already exist are left as they are. Only folders created here get owner-only
    // permissions and, as root, the owner's ids.
    for (const QString& folder :
         {QString(), QStringLiteral("/tmp"), QStringLiteral("/new"), QStringLiteral("/cur")}) {
        const QString path = maildir_ + folder;
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkpath(path)) {
            error_ = QStringLiteral("cannot create %1").arg(path);
            return false;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!handOver(path))
            return false;
    }
    return true;
}

bool MaildirWriter::handOver(const QString& path) {
    // Without root, nothing is changed and success is reported.
    if (::geteuid() != 0)
        return true;
    struct stat owner {};
    if (::stat(QFile::encodeName(maildir_).constData(), &owner) != 0) {
        error_ = QStringLiteral("cannot find the owner of %1").arg(maildir_);
        return false;
    }
    // A Maildir owned by root needs no change of owner.
    if (owner.st_uid == 0)
        return true;
    if (::chown(QFile::encodeName(path).constData(), owner.st_uid, owner.st_gid) != 0) {
        error_ = QStringLiteral("cannot hand %1 to uid %2").arg(path).arg(owner.st_uid);
        return false;
    }
    return true;
}
