#pragma once

#include <QString>
#include <QStringList>

namespace KVSAMMLUNG2DIVFU {

// Replaces "%1" … "%10" by the matching argument (missing arguments count as empty), one
// number after the other, each pass on the result of the one before: an argument that brings
// "%2" into the text is itself filled in by the second pass. Because "%1" is replaced first,
// "%10" becomes argument 1 followed by "0" before its own pass comes; arguments past the
// tenth are ignored.
QString ReplacePlaceholders(const QString& templ, const QStringList& args);

// Turns backslash escapes into characters, ignoring letter case: \t tab, \n carriage return
// (a line break in our message boxes), \l line feed, \h double quote; any other escaped
// character stands for itself ("\\" gives one backslash). A trailing lone backslash vanishes.
QString UnfoldEscapes(const QString& text);

// A message text: placeholders filled first, then escapes unfolded, so backslashes inside the
// arguments are unfolded as well.
QString FormatText(const QString& templ, const QStringList& args = {});

QString ChooseText(const QString& a, bool condition, const QString& b);

// The program's version as text. Flag 0x100 drops the revision (revisions from 100 on become a
// letter: 100–149 "a", 150–250 "b", 251–349 "c", 350 "d", …: halves go to the even neighbour); the
// low byte picks the frame: 0 " (V3.15.1)", 1 "3.15.1", 2 " [V3.15.1]", anything else the empty
// text.
QString VersionText(int flags);
QString VersionText(int flags, int major, int minor, int revision);

// The path with a trailing backslash, unless it already ends in one; an empty path gives "\".
QString AddBackslash(const QString& path);

// The folder of the running program, ending in "/" (the folder separator here; a trailing
// backslash would not be a separator on this system). Needs a QCoreApplication.
QString ProgramFolder();

// Upper-case hexadecimal, left-padded with "0" to minWidth and never cut; a negative value
// shows the eight digits of its two's complement.
QString HexText(qint32 value, int minWidth);

} // namespace KVSAMMLUNG2DIVFU
