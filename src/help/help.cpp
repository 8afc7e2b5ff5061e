/*
 * Looks for the local manual by probing a fixed list of names under the program folder. If none is
 * found, it asks whether to open the online manual. Its address is the maker's site plus the first
 * word of the program name. The overloads that take a folder or an existence test run the same
 * search. The shorter overloads fill in the program folder and FileExists.
 */
#include "help/help.h"

#include "help/makersite.h"
#include "help/shellopener.h"
#include "util/kvsammlung.h"
#include "util/kvsammlung2divfu.h"
#include "util/programname.h"
#include "util/prompts.h"

#include <QFileInfo>

namespace Help {

namespace {

QString FirstWord(const QString& text) {
    return KVSAMMLUNG::GetField(text, 1, QString(), KVSAMMLUNG::CompareMode::Exact);
}

} // namespace

void ShowHelp(Prompts& prompts, ShellOpener& opener) {
    ShowHelp(prompts, opener, KVSAMMLUNG2DIVFU::ProgramFolder());
}

void ShowHelp(Prompts& prompts, ShellOpener& opener, const QString& programFolder) {
    const QString manual = FindHelpFile(programFolder);
    if (!manual.isEmpty()) {
        // ShellOpen turns ShowDefault into ShowNormal.
        ShellOpen(opener, manual, ShowDefault);
        return;
    }
    // Any answer but OK, Cancel included, leaves without opening anything.
    if (prompts.show(Prompts::Icon::Information, MissingManualText(), Prompts::Buttons::OkCancel) ==
        Prompts::Answer::Ok)
        OpenOnlineManual(opener);
}

// Sub-folder outermost, the trailing "l" innermost, each first form before its second.
QStringList HelpFileCandidates() {
    QStringList names;
    for (const char* folder : {"", "hilfe/"})
        for (const char* base : {"index", "hilfe"})
            for (const char* ending : {"", "l"})
                names << QLatin1String(folder) + QLatin1String(base) + QStringLiteral(".htm") +
                             QLatin1String(ending);
    return names;
}

QString FindHelpFile() {
    return FindHelpFile(KVSAMMLUNG2DIVFU::ProgramFolder());
}

QString FindHelpFile(const QString& programFolder) {
    return FindHelpFile(programFolder, FileExists);
}

QString FindHelpFile(const QString& programFolder,
                     const std::function<bool(const QString&)>& fileExists) {
    for (const QString& name : HelpFileCandidates()) {
        // The folder is joined without a separator, so it must end in one: "/opt/x" would give
        // "/opt/xindex.htm".
        const QString path = programFolder + name;
        if (fileExists(path))
            return path;
    }
    return {};
}

bool FileExists(const QString& path) {
    // A path containing a NUL character is refused before QFileInfo sees it.
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

void ShellOpen(ShellOpener& opener, const QString& target, int showMode) {
    // Only 0 is mapped; every other mode passes through unchanged.
    opener.openTarget(target, showMode == ShowDefault ? ShowNormal : showMode);
}

QString MissingManualText() {
    const QString pattern =
        QStringLiteral("Die aktuelle Anleitung zu ''%1'' ist online bei ") + MakerSiteHost() +
        QStringLiteral(" verfügbar.\\n\\nKlicken Sie bitte ''OK'', um diese Seite jetzt anzeigen "
                       "zu lassen ...");
    return KVSAMMLUNG2DIVFU::FormatText(pattern, {ProgramName()});
}

QString OnlineManualAddress(const QString& siteAddress, const QString& productName) {
    // Lower-casing covers the whole address, the site part included, not just the product word.
    return (siteAddress + QStringLiteral("/?go=") + FirstWord(productName)).toLower();
}

void OpenOnlineManual(ShellOpener& opener) {
    ShellOpen(opener, OnlineManualAddress(MakerSiteAddress(), ProgramName()), ShowMaximized);
}

} // namespace Help
