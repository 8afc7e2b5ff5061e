/*
 * Builds the About box's texts and its position. The title line joins the program name, the
 * bracketed version and a fixed description. The mail link carries the same version in its
 * subject. Placement centres the framed box except on small screens.
 */
#include "help/infobox.h"

#include "help/makersite.h"
#include "util/kvsammlung2divfu.h"
#include "util/programname.h"

namespace Help {

namespace {

constexpr int SmallScreenWidth = 640;
constexpr int SmallScreenHeight = 480;
// The version's revision as a letter, in parentheses.
constexpr int BracketedRevisionLetterStyle = 0x100;

QString Description() {
    return QStringLiteral("Komplette eMail-Pflege ohne Download");
}

} // namespace

QPoint InfoBoxPlacementOn(const QRect& screen, const QSize& clientSize, const QMargins& frame) {
    // One side at or below its limit is enough: a 640 × 1024 screen also gets the top left.
    if (screen.width() <= SmallScreenWidth || screen.height() <= SmallScreenHeight)
        return screen.topLeft();
    // For example, a 400 × 300 client with margins 8, 30, 8, 8 gives 416 × 338, so a 1920 × 1080
    // screen at the origin places it at (752, 371). A box larger than the screen gets a negative
    // offset.
    const QSize outer = clientSize.grownBy(frame);
    return screen.topLeft() +
           QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

QString InfoBoxBracketedVersion() {
    return KVSAMMLUNG2DIVFU::VersionText(BracketedRevisionLetterStyle);
}

QString InfoBoxBracketedVersion(int major, int minor, int revision) {
    return KVSAMMLUNG2DIVFU::VersionText(BracketedRevisionLetterStyle, major, minor, revision);
}

QString InfoBoxText(const QString& bracketedVersion) {
    const QString description = Description();
    const QString titleLine =
        ProgramName() + bracketedVersion + QStringLiteral(" \u2013") +
        KVSAMMLUNG2DIVFU::ChooseText(QStringLiteral(" "), !description.isEmpty(), QString()) +
        description;
    const QString closing =
        QStringLiteral("Verbesserungsvorschläge sind gerne willkommen. Weitere interessante "
                       "Tools und Infos finden Sie auf unserer Web-Site unter ") +
        MakerSiteHost();
    return titleLine + QStringLiteral("\n\n") + closing;
}

QString InfoBoxMailLink(const QString& bracketedVersion, const QString& systemVersion) {
    return QStringLiteral("mailto:") + MakerSupportMail() + QStringLiteral("?subject=") +
           QStringLiteral("Ihre Software ") + ProgramName() + bracketedVersion +
           QStringLiteral(" unter Linux ") + systemVersion;
}

} // namespace Help
