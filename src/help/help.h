#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Prompts;
class ShellOpener;

// The manual: the local one beside the program, or the current one on the maker's web site.
namespace Help {

// Show modes for ShellOpen.
constexpr int ShowDefault = 0; // opened as ShowNormal
constexpr int ShowNormal = 1;
constexpr int ShowMaximized = 3;

// The help command: opens the first local manual in a normal window; without one, offers the
// online manual in an OK/Cancel box and opens it on OK. Searches afresh on every call.
void ShowHelp(Prompts& prompts, ShellOpener& opener);
void ShowHelp(Prompts& prompts, ShellOpener& opener, const QString& programFolder);

// The eight manual names beside the program and in its sub-folder "hilfe", in the order in
// which they are probed.
QStringList HelpFileCandidates();

// The full path of the first candidate that is an ordinary file, or the empty text.
QString FindHelpFile();
QString FindHelpFile(const QString& programFolder);
QString FindHelpFile(const QString& programFolder,
                     const std::function<bool(const QString&)>& fileExists);

// True for an ordinary file (a link to one counts); directories, hidden files, devices and
// anything that cannot be looked up give false. The empty text gives false at once.
bool FileExists(const QString& path);

// Hands target to the desktop; show mode 0 becomes 1. Never reports a failure.
void ShellOpen(ShellOpener& opener, const QString& target, int showMode);

// The question put when no local manual exists.
QString MissingManualText();

// siteAddress + "/?go=" + the first word of productName, all in lower case.
QString OnlineManualAddress(const QString& siteAddress, const QString& productName);

// Opens the online manual maximised.
void OpenOnlineManual(ShellOpener& opener);

} // namespace Help
