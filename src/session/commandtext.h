#pragma once

#include <QString>

// How a command goes on the wire.
namespace CommandText {

// True when command is one command line: its only CR and LF are the CR LF that end it, and it
// holds no NUL. Anything else could carry a second command that the log would not show.
bool IsSingleLine(const QString& command);

// The command as bytes for the socket, one character per byte: UTF-8, which current servers
// expect for the arguments of USER and PASS. The other commands are ASCII and an all-ASCII
// command is unchanged.
QString WireText(const QString& command);

// The message of a session ended because a command was refused.
QString RefusedText();

} // namespace CommandText
