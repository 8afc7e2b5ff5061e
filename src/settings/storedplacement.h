#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The rules of the main window's placement between runs, on rectangles alone; the window itself
// is placed by settings/formplacement.h. Window rectangles and sizes are outer edges (frame
// included) in pixels; a screen is its full geometry in twips, and stored values are twips
// relative to the screen's top-left corner.
namespace KVSAMMLUNG {

// Where a window of the given outer size goes (its outer top left) when centred on the screen;
// a window larger than the screen gets a negative offset.
QPoint CenteredPosition(const QSize& outer, const QRect& screenTwips);

// Stores top, left, width and height of the window's outer rectangle.
void SavePlacement(const QRect& outer, const QRect& screenTwips);

// Where the stored placement puts a window whose outer size is design now: the stored position
// if it lies on the screen, with each stored dimension that fits on the screen; otherwise the
// window is centred at its design size. A stored height or width below the design size counts
// as unusable and also centres the window.
struct Placement {
    QPoint position;                // outer top left
    std::optional<int> outerWidth;  // none: the width stays
    std::optional<int> outerHeight; // none: the height stays
};
Placement RestoredPlacement(const QSize& design, const QRect& screenTwips);

} // namespace KVSAMMLUNG
