#pragma once

#include <QString>

class QWidget;

// The main window's proportional layout. The design geometry of every control that follows the
// window's size is recorded once, at start-up, as the text "left:top:width:height" in twips in
// the control's dynamic property "Tag"; every layout is computed afresh from it, so resizing
// many times never accumulates rounding errors.
//
// The controls are found by their object names below the window: Frame2, Frame3, Frame4,
// Frame5, Frame6, LV and T. LV is a tree view whose header carries, in its own "Tag", one
// text per column (a string list indexed by column, empty for columns that are not recorded).
// The window's own "Tag" holds its client area's position and size: growing the frame and
// growing the client area is the same growth, and the frame is not known before the window is
// shown.
namespace ModresizeApp {

// Records the design geometry; run before anything changes the window's size.
void StoreDesignLayout(QWidget* form);

// Lays the controls out for the window's current size. A window narrower or lower than its
// design size is set back to it and laid out with no growth in that direction. A minimised
// window, or one whose design geometry was never recorded, is left as it is.
void ApplyProportionalLayout(QWidget* form);

// The design-geometry text of four values in twips.
QString DesignGeometryText(float left, float top, float width, float height);

// The share of the extra width that each of the three text columns gets, in single precision.
inline constexpr float ColumnGrowthFactor = 1.0f / 3.0f;

} // namespace ModresizeApp
