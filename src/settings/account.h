#pragma once

#include <QString>

// The three fields of the login dialog, as typed or as loaded.
struct AccountFields {
    QString server; // host name, optionally followed by ":" and a port
    QString mailbox;
    QString password;
};

// A host name and a port, as split from a server entry.
struct ServerAddress {
    QString name;
    int port = 0;
};

// The account a log-on uses.
struct Account {
    QString ServerName;
    int ServerPort = 0;
    QString MailboxName;
    QString Password;
};

// What the dialog shows before anything has been stored: plainly examples.
QString ExampleServerName();
QString ExampleMailboxName();

constexpr int DefaultPop3Port = 110;
constexpr int HighestPort = 65535;

// Splits a server entry: the host name, optionally followed by ":" and a port. The host is
// everything before the first colon, untrimmed; the port is the numeric value of the rest, and
// anything but a port from 1 to 65535 gives 110.
ServerAddress SplitServerPort(const QString& text);

// The stored account as the dialog shows it: the port follows the server after a colon unless
// it is 110. The password is the scrambled value an older version left in the settings store,
// if any; the keyring is asked separately, under StoredAccountKey().
AccountFields LoadAccount();
// The keyring's name for the stored account.
QString StoredAccountKey();

// Takes the dialog's fields as an account (server and mailbox without surrounding blanks, the
// password exactly as typed) and stores server, port and mailbox in the settings store. An old
// scrambled password is removed from the settings store in any case: the caller keeps the
// password in the keyring or nowhere.
Account SaveAccount(const AccountFields& fields);

// The name under which an account's password is kept in the keyring.
QString AccountKey(const QString& server, int port, const QString& mailbox);
