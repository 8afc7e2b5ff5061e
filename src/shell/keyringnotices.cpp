/*
 * Tells the user when the desktop keyring cannot keep the password, through one KeyringNotices
 * object that remembers what it has already said. Report writes the first reason to the protocol
 * log and shows the first failure while saving in a message box; Reason supplies the shared
 * sentence that LogText and BoxText build on.
 */
#include "shell/keyringnotices.h"

#include "session/protocollog.h"
#include "util/prompts.h"

KeyringNotices::KeyringNotices(ProtocolLog& log, Prompts& prompts)
    : log_(log)
    , prompts_(prompts) {}

void KeyringNotices::Report(PasswordKeeper::Failure failure, bool whileSaving) {
    // logged_ and shown_ are set apart from each other, so a failure while reading uses up the log
    // line but leaves the box for a later failure while saving. Only the first failure's reason
    // reaches the log.
    if (!logged_) {
        logged_ = true;
        log_.LogInfo(LogText(failure));
    }
    if (whileSaving && !shown_) {
        shown_ = true;
        prompts_.show(Prompts::Icon::Information, BoxText(failure), Prompts::Buttons::Ok);
    }
}

namespace {

QString Reason(PasswordKeeper::Failure failure) {
    switch (failure) {
    case PasswordKeeper::Failure::Refused:
        return QStringLiteral("Der Schlüsselbund des Desktops hat den Zugriff verweigert.");
    case PasswordKeeper::Failure::NoAnswer:
        return QStringLiteral("Der Schlüsselbund des Desktops antwortet nicht.");
    case PasswordKeeper::Failure::Unavailable:
        // Unavailable falls through to the return below, which also answers any value outside the
        // listed cases.
        break;
    }
    return QStringLiteral("Der Schlüsselbund des Desktops (Secret Service) ist nicht verfügbar.");
}

} // namespace

QString KeyringNotices::LogText(PasswordKeeper::Failure failure) {
    return QStringLiteral("Das Passwort wird nicht gespeichert: ") + Reason(failure);
}

QString KeyringNotices::BoxText(PasswordKeeper::Failure failure) {
    return QStringLiteral("Ihr Passwort konnte nicht gespeichert werden. ") + Reason(failure) +
           QStringLiteral("\r\rDie Anmeldung läuft trotzdem. Bei der nächsten Anmeldung geben "
                          "Sie das Passwort bitte erneut ein.");
}
