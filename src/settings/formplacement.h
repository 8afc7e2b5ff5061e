#pragma once

#include <QRect>

class QWidget;

// The main window's placement between runs. Values are the window's outer edges (frame
// included) in twips, relative to the top-left corner of the primary screen, whose full size
// (not the work area) is the screen the rules below test against. The overloads with a screen
// rectangle, in twips, serve tests that must not depend on the real screen. The rules on
// rectangles are settings/storedplacement.h; this part moves and sizes the window.
namespace KVSAMMLUNG {

// The primary screen's full geometry in twips.
QRect PrimaryScreenTwips();

// Moves window to the middle of the screen without changing its size; a window larger than the
// screen gets a negative position.
void CenterForm(QWidget* window);
void CenterForm(QWidget* window, const QRect& screenTwips);

// Stores the window's top, left, width and height as it reports them, in whatever state it is.
void SaveFormPlacement(QWidget* window);
void SaveFormPlacement(QWidget* window, const QRect& screenTwips);

// Puts the window back where it was stored if that position lies on the screen, taking the
// stored height and width only where they fit on the screen; otherwise centres it at its
// current size. A stored height or width below the window's current (design) size counts as
// unusable and also centres the window at its current size.
void RestoreFormPlacement(QWidget* window);
void RestoreFormPlacement(QWidget* window, const QRect& screenTwips);

} // namespace KVSAMMLUNG
