#include "settings/account.h"

#include "session/popsession.h"
#include "settings/passwordkeeper.h"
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

void SplitServerPort(const QString& text, PopSession& pop) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        pop.ServerName = text;
        pop.ServerPort = DefaultPop3Port;
        return;
    }
    pop.ServerName = text.left(colon);
    pop.ServerPort = PortOf(text.mid(colon + 1));
}

AccountFields LoadAccount(PasswordKeeper& passwords) {
    const QString server = GetSettingValue(SettingKeys::POP3, ExampleServerName());
    const int port = PortOf(GetSettingValue(SettingKeys::PORT, DefaultPop3Port));
    const QString mailbox = GetSettingValue(SettingKeys::MBOX, ExampleMailboxName());

    AccountFields fields;
    fields.server = server;
    if (port != DefaultPop3Port)
        fields.server += QLatin1Char(':') + QString::number(port);
    fields.mailbox = mailbox;

    if (const auto kept = passwords.Recall(AccountKey(server, port, mailbox)))
        fields.password = *kept;
    else
        fields.password = ScramblePassword(GetSettingValue(SettingKeys::PASS, QString()), false);
    return fields;
}

void SaveAccount(const AccountFields& fields, PopSession& pop, PasswordKeeper& passwords) {
    SplitServerPort(TrimBlanks(fields.server), pop);
    pop.MailboxName = TrimBlanks(fields.mailbox);
    pop.Password = fields.password;

    SaveSettingValue(SettingKeys::POP3, pop.ServerName);
    SaveSettingValue(SettingKeys::PORT, pop.ServerPort);
    SaveSettingValue(SettingKeys::MBOX, pop.MailboxName);
    passwords.Remember(AccountKey(pop.ServerName, pop.ServerPort, pop.MailboxName), pop.Password);
    DeleteSettingValue(SettingKeys::PASS);
}

QString AccountKey(const QString& server, int port, const QString& mailbox) {
    return QStringLiteral("pop3://") + QString::fromLatin1(QUrl::toPercentEncoding(mailbox)) +
           QLatin1Char('@') + QString::fromLatin1(QUrl::toPercentEncoding(server)) +
           QLatin1Char(':') + QString::number(port);
}
