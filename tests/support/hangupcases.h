#pragma once

#include <QMetaType>
#include <QTest>

// The cases of the hang-up offer at the program's exit, one table for the rule
// (OfferHangUpAtExit) and for the main window that applies it when it closes: what the
// computer's connection is, what this run did and was asked, and whether the question comes.
struct HangUpCase {
    bool modem;              // the connection is a dial-up line
    bool connected;          // the computer is online
    bool hangUpRequested;    // the command line asked to hang up (/auflegen)
    bool dialedByProgram;    // this run dialled the line
    bool commandLineSession; // the command line started this run's log-on
    bool asked;              // "Soll die Internetverbindung beendet werden?" comes
};
Q_DECLARE_METATYPE(HangUpCase)

// Adds the column "hangUp" and one row per case to the current _data function.
inline void AddHangUpCases() {
    QTest::addColumn<HangUpCase>("hangUp");

    // modem, connected, hang-up mode, dialled by the program, command-line log-on, asked
    QTest::newRow("network, nothing dialled")
        << HangUpCase{false, true, false, false, false, false};
    QTest::newRow("modem line up, not dialled here")
        << HangUpCase{true, true, false, false, false, false};
    QTest::newRow("hang-up mode, modem line up")
        << HangUpCase{true, true, true, false, false, true};
    QTest::newRow("hang-up mode, modem line down")
        << HangUpCase{true, false, true, false, false, false};
    QTest::newRow("hang-up mode, network") << HangUpCase{false, true, true, false, false, false};
    QTest::newRow("dialled interactively") << HangUpCase{true, true, false, true, false, true};
    // The program's own dial is offered even when the line has dropped meanwhile.
    QTest::newRow("dialled interactively, line dropped")
        << HangUpCase{false, false, false, true, false, true};
    QTest::newRow("dialled for a command-line log-on")
        << HangUpCase{true, true, false, true, true, false};
    QTest::newRow("hang-up mode after a command-line log-on")
        << HangUpCase{true, true, true, true, true, true};
}
