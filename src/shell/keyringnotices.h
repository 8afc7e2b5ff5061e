#pragma once

#include "settings/passwordkeeper.h"

#include <QString>

class ProtocolLog;
class Prompts;

// Tells the user that the password cannot be kept in the desktop's keyring: once per run in
// the protocol log, and once per run in a message box when a password given at log-on could
// not be kept (the user will have to type it again next time).
class KeyringNotices {
public:
    KeyringNotices(ProtocolLog& log, Prompts& prompts);

    void Report(PasswordKeeper::Failure failure, bool whileSaving);

    // The log line for a failure.
    static QString LogText(PasswordKeeper::Failure failure);
    // The message box's text for a failure while saving.
    static QString BoxText(PasswordKeeper::Failure failure);

private:
    ProtocolLog& log_;
    Prompts& prompts_;
    bool logged_ = false;
    bool shown_ = false;
};
