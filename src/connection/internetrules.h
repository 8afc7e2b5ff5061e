#pragma once

class InternetConnection;
class Prompts;

// What the Internet check before a log-on found or did.
enum class InternetCheck {
    Online, // a connection was up, or the computer does not go online through a modem
    Dialed, // the dial-up line was down and has been dialled
    Failed  // the log-on must not go on: dialling failed and the user has been told, or the
            // program is closing and the check or the dial was ended for it (nothing is told)
};

// Checks the connection before a log-on and dials the modem line when it is down. Both queries
// are always made, the connection state first, as one check. A failed dial shows "Keine
// Verbindung ins Internet!" and nothing else; a check or dial ended by CancelWait shows nothing.
InternetCheck EnsureInternetForLogOn(InternetConnection& internet, Prompts& prompts);

// Whether closing the program offers to hang up: in hang-up mode while a modem line is up, or
// after an interactive log-on dialled the line itself. The second rule does not look at the
// line's current state, so a line that has dropped meanwhile is still offered.
bool ShouldOfferHangUp(bool modem, bool connected, bool hangUpRequested, bool dialedByProgram,
                       bool commandLineSession);

// The hang-up step of the program's exit: makes both queries (the modem query first), asks
// "Soll die Internetverbindung beendet werden?" when ShouldOfferHangUp says so, and hangs up on
// Yes without looking at the result.
void OfferHangUpAtExit(InternetConnection& internet, Prompts& prompts, bool hangUpRequested,
                       bool dialedByProgram, bool commandLineSession);
