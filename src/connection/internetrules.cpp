/*
 * Applies the program's rules for the dial-up line at log-on and at exit, on top of an
 * InternetConnection and the user's prompts. Each function holds an InternetConnection::Check
 * while it queries, so its queries share one look at the system. The log-on check stays open
 * through the dial; the exit check ends before the question, so the hang-up looks afresh.
 */
#include "connection/internetrules.h"

#include "connection/internetconnection.h"
#include "util/prompts.h"

#include <QString>

InternetCheck EnsureInternetForLogOn(InternetConnection& internet, Prompts& prompts) {
    // Held to the end of the function, so DialInternet below still runs inside this check and may
    // reuse what the two queries found.
    const InternetConnection::Check check(internet);
    const bool connected = internet.IsInternetConnected();
    const bool modem = internet.IsModemConnection();
    // The program is closing: the log-on ends here, and nothing is told.
    if (internet.WasCancelled())
        return InternetCheck::Failed;
    // A computer without a modem line counts as online even when it is not connected, since there
    // is nothing to dial.
    if (connected || !modem)
        return InternetCheck::Online;
    if (internet.DialInternet())
        return InternetCheck::Dialed;
    // Asked again because a CancelWait may have arrived while the dial itself was waiting.
    if (internet.WasCancelled())
        return InternetCheck::Failed;
    prompts.show(Prompts::Icon::Error, QStringLiteral("Keine Verbindung ins Internet!"),
                 Prompts::Buttons::Ok);
    return InternetCheck::Failed;
}

// For example, an interactive session that dialled is offered the hang-up even with modem and
// connected both false; a command-line session is offered it only through the first rule.
bool ShouldOfferHangUp(bool modem, bool connected, bool hangUpRequested, bool dialedByProgram,
                       bool commandLineSession) {
    return (modem && hangUpRequested && connected) || (dialedByProgram && !commandLineSession);
}

void OfferHangUpAtExit(InternetConnection& internet, Prompts& prompts, bool hangUpRequested,
                       bool dialedByProgram, bool commandLineSession) {
    bool modem = false;
    bool connected = false;
    {
        // The hang-up, after the user's answer, looks afresh.
        const InternetConnection::Check check(internet);
        modem = internet.IsModemConnection();
        connected = internet.IsInternetConnected();
    }
    if (!ShouldOfferHangUp(modem, connected, hangUpRequested, dialedByProgram, commandLineSession))
        return;
    if (prompts.show(Prompts::Icon::Question,
                     QStringLiteral("Soll die Internetverbindung beendet werden?"),
                     Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
        internet.HangUpInternet();
}
