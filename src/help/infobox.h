#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// What the About box says and where it goes, without the box itself (help/infoform.h).
namespace Help {

// Where the box goes (its outer top left, as move() takes it): at the top left of a screen of at
// most 640 × 480 pixels, otherwise so that the box, frame included, is centred on the screen.
QPoint InfoBoxPlacementOn(const QRect& screen, const QSize& clientSize, const QMargins& frame);

// " (V3.15)", with the revision's letter from revision 100 on (" (V3.15a)").
QString InfoBoxBracketedVersion();
QString InfoBoxBracketedVersion(int major, int minor, int revision);

// The main text: the title line, an empty line and the closing sentence with the maker's host,
// lines broken by line feeds.
QString InfoBoxText(const QString& bracketedVersion);

// The mail link to the maker, its subject naming the program's and the system's version; the
// subject is left as it is, not encoded.
QString InfoBoxMailLink(const QString& bracketedVersion, const QString& systemVersion);

} // namespace Help
