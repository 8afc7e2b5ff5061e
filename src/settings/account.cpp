/*
 * Loads and saves the POP3 account settings and builds a key that names an account. The server and
 * port are stored apart, and the form's server field carries ":port" only when the port is not the
 * default. Saving trims the fields and splits the port off again, but it deletes any stored
 * password instead of writing it.
 */
#include "settings/account.h"

#include "settings/passwordscrambler.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "util/blanks.h"
#include "util/kvsammlung.h"
#include "util/numerictext.h"

#include <QUrl>

using KVSAMMLUNG::DeleteSettingValue;
using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

namespace {

// A port as stored or typed; anything that is no usable TCP port means the POP3 default.
int PortOf(const QString& text) {
    // The value is rounded half to even and kept only within 1..HighestPort. For example, 995.5
    // becomes 996, and 0 falls back to DefaultPop3Port.
    return KVSAMMLUNG::InRangeOr(RoundHalfEven(NumericValue(text)), 1, HighestPort,
                                 DefaultPop3Port);
}

} // namespace

QString ExampleServerName() {
    return QStringLiteral("pop3.example.com");
}

QString ExampleMailboxName() {
    return QStringLiteral("name@example.com");
}

ServerAddress SplitServerPort(const QString& text) {
    // Only the first colon splits: "host:995" gives {"host", 995}, and anything after that colon
    // goes to PortOf.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {text, DefaultPop3Port};
    return {text.left(colon), PortOf(text.mid(colon + 1))};
}

namespace {

struct StoredAccount {
    QString server;
    int port;
    QString mailbox;
};

StoredAccount ReadStoredAccount() {
    return {GetSettingValue(SettingKeys::POP3, ExampleServerName()),
            PortOf(GetSettingValue(SettingKeys::PORT, DefaultPop3Port)),
            GetSettingValue(SettingKeys::MBOX, ExampleMailboxName())};
}

} // namespace

AccountFields LoadAccount() {
    const StoredAccount stored = ReadStoredAccount();
    AccountFields fields;
    fields.server = stored.server;
    // With the default port the field shows the bare name; with port 995 it shows "host:995".
    if (stored.port != DefaultPop3Port)
        fields.server += QLatin1Char(':') + QString::number(stored.port);
    fields.mailbox = stored.mailbox;
    fields.password = ScramblePassword(GetSettingValue(SettingKeys::PASS, QString()), false);
    return fields;
}

QString StoredAccountKey() {
    const StoredAccount stored = ReadStoredAccount();
    return AccountKey(stored.server, stored.port, stored.mailbox);
}

Account SaveAccount(const AccountFields& fields) {
    const ServerAddress address = SplitServerPort(TrimBlanks(fields.server));
    const Account account{address.name, address.port, TrimBlanks(fields.mailbox), fields.password};
    SaveSettingValue(SettingKeys::POP3, account.ServerName);
    SaveSettingValue(SettingKeys::PORT, account.ServerPort);
    SaveSettingValue(SettingKeys::MBOX, account.MailboxName);
    // The returned Account still carries the typed password for this session.
    DeleteSettingValue(SettingKeys::PASS);
    return account;
}

QString AccountKey(const QString& server, int port, const QString& mailbox) {
    return QStringLiteral("pop3://") + QString::fromLatin1(QUrl::toPercentEncoding(mailbox)) +
           QLatin1Char('@') + QString::fromLatin1(QUrl::toPercentEncoding(server)) +
           QLatin1Char(':') + QString::number(port);
}
