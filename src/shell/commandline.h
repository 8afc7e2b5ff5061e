#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Prompts;
class Session;

// What the parameters after the program's name ask for.
struct CommandLineRequest {
    enum class Kind {
        Nothing, // no parameters, or only blanks: an ordinary interactive start
        HangUp,  // "/hangup" or "/auflegen" as the first word
        LogOn,   // server, mailbox and password
        Error,   // too few words, or a server name without a dot
    };

    Kind kind = Kind::Nothing;
    QString serverWord; // the first word as written, port included (LogOn; Error for the dot)
    QString mailbox;    // LogOn
    QString password;   // LogOn
    QString error;      // Error: the text for ReportCommandLineError
};

// The parameter text: the arguments after the program's name, joined by single blanks.
QString CommandLineParameterText(const QStringList& parameters);

// Reads the parameter text. It is trimmed of blanks and split at every single blank, so two
// blanks in a row give an empty word; there is no quoting. The hang-up words are compared
// without regard to case and take any further words with them; the dot test looks at the whole
// first word, port included.
CommandLineRequest ParseCommandLine(const QString& parameterText);

// What ProcessCommandLine works on: the session, the main window and the message boxes.
struct CommandLineTargets {
    Session& session;
    Prompts& prompts;
    std::function<void()> closeMainWindow; // runs the shutdown sequence
    std::function<void()> showHelp;        // the online help offered with an error
};

// Acts on the parameters after the program's name, once, as the last step of the start-up.
// Returns false when the program is to end at once without showing its window (hang-up mode:
// the main window has been closed, so its shutdown has asked about the dial-up line). Nothing
// from the command line is written to the settings store.
bool ProcessCommandLine(const QStringList& parameters, const CommandLineTargets& targets);

// The error box of a command line that cannot be used, with the offer of the online help.
void ReportCommandLineError(const QString& text, Prompts& prompts,
                            const std::function<void()>& showHelp);

// A password given on the command line can be read by every local user from the process list.
// This overwrites every byte after the first word of the parameters (server or hang-up word)
// with zero bytes in the process's own argument memory, where the process list reads it,
// whatever the words turn out to mean: a password may stand in any later word, also in one that
// is refused or ignored. argv is main()'s, before anything has rearranged it; the arguments
// must have been read before.
void WipeCommandLineAfterFirstWord(int argc, char** argv);
