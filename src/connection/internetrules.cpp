#include "connection/internetrules.h"

#include "connection/internetconnection.h"
#include "util/prompts.h"

#include <QString>

InternetCheck EnsureInternetForLogOn(InternetConnection& internet, Prompts& prompts) {
    const bool connected = internet.IsInternetConnected();
    const bool modem = internet.IsModemConnection();
    if (connected || !modem)
        return InternetCheck::Online;
    if (internet.DialInternet())
        return InternetCheck::Dialed;
    prompts.show(Prompts::Icon::Error, QStringLiteral("Keine Verbindung ins Internet!"),
                 Prompts::Buttons::Ok);
    return InternetCheck::Failed;
}

bool ShouldOfferHangUp(bool modem, bool connected, bool hangUpRequested, bool dialedByProgram,
                       bool commandLineSession) {
    return (modem && hangUpRequested && connected) || (dialedByProgram && !commandLineSession);
}

void OfferHangUpAtExit(InternetConnection& internet, Prompts& prompts, bool hangUpRequested,
                       bool dialedByProgram, bool commandLineSession) {
    const bool modem = internet.IsModemConnection();
    const bool connected = internet.IsInternetConnected();
    if (!ShouldOfferHangUp(modem, connected, hangUpRequested, dialedByProgram, commandLineSession))
        return;
    if (prompts.show(Prompts::Icon::Question,
                     QStringLiteral("Soll die Internetverbindung beendet werden?"),
                     Prompts::Buttons::YesNo) == Prompts::Answer::Yes)
        internet.HangUpInternet();
}
