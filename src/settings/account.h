#pragma once

#include <QString>

class PasswordKeeper;
struct PopSession;

// The three fields of the login dialog, as typed or as loaded.
struct AccountFields {
    QString server; // host name, optionally followed by ":" and a port
    QString mailbox;
    QString password;
};

// What the dialog shows before anything has been stored: plainly examples.
QString ExampleServerName();
QString ExampleMailboxName();

constexpr int DefaultPop3Port = 110;
constexpr int HighestPort = 65535;

// Sets ServerName and ServerPort of pop from a server entry: the host name, optionally followed
// by ":" and a port. The host is everything before the first colon, untrimmed; the port is the
// numeric value of the rest, and anything but a port from 1 to 65535 gives 110.
void SplitServerPort(const QString& text, PopSession& pop);

// The stored account as the dialog shows it: the port follows the server after a colon unless
// it is 110. The password comes from the keyring, or else from the scrambled value an older
// version left in the settings store. The session is not touched.
AccountFields LoadAccount(PasswordKeeper& passwords);

// Takes the dialog's fields into the session (server and mailbox without surrounding blanks,
// the password exactly as typed) and stores server, port and mailbox in the settings store and
// the password in the keyring. An old scrambled password is removed from the settings store
// in any case: the password is kept in the keyring or nowhere.
void SaveAccount(const AccountFields& fields, PopSession& pop, PasswordKeeper& passwords);

// The name under which an account's password is kept in the keyring.
QString AccountKey(const QString& server, int port, const QString& mailbox);
