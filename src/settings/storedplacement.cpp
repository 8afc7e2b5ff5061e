#include "settings/storedplacement.h"

#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "util/numerictext.h"
#include "util/twips.h"

namespace KVSAMMLUNG {

namespace {

int toPixels(double twips) {
    return RoundHalfEven(twips / TwipsPerPixel);
}

double storedNumber(const QString& key) {
    return NumericValue(GetSettingValue(key, -1));
}

} // namespace

QPoint CenteredPosition(const QSize& outer, const QRect& screenTwips) {
    // Integer division truncates towards zero, as the halving must for a negative offset.
    const int left = (screenTwips.width() - PixelsToTwips(outer.width())) / 2;
    const int top = (screenTwips.height() - PixelsToTwips(outer.height())) / 2;
    return QPoint(toPixels(screenTwips.x() + left), toPixels(screenTwips.y() + top));
}

void SavePlacement(const QRect& outer, const QRect& screenTwips) {
    SaveSettingValue(SettingKeys::Top, PixelsToTwips(outer.y()) - screenTwips.y());
    SaveSettingValue(SettingKeys::Left, PixelsToTwips(outer.x()) - screenTwips.x());
    SaveSettingValue(SettingKeys::Width, PixelsToTwips(outer.width()));
    SaveSettingValue(SettingKeys::Height, PixelsToTwips(outer.height()));
}

Placement RestoredPlacement(const QSize& design, const QRect& screenTwips) {
    const double top = storedNumber(SettingKeys::Top);
    const double left = storedNumber(SettingKeys::Left);
    const double width = storedNumber(SettingKeys::Width);
    const double height = storedNumber(SettingKeys::Height);
    const double screenHeight = screenTwips.height();
    const double screenWidth = screenTwips.width();

    // A stored size below the window's design size (the size it has before the placement is
    // restored) would give a window too small to use, down to none at all.
    const bool sizeUsable = !(width > 0 && toPixels(width) < design.width()) &&
                            !(height > 0 && toPixels(height) < design.height());

    if (!(sizeUsable && 0 <= top && top < screenHeight && 0 <= left && left < screenWidth))
        return {CenteredPosition(design, screenTwips), std::nullopt, std::nullopt};

    // Each dimension is taken only where it fits; the position stands either way.
    Placement placement{QPoint(toPixels(screenTwips.x() + left), toPixels(screenTwips.y() + top)),
                        std::nullopt, std::nullopt};
    if (height > 0 && top + height <= screenHeight)
        placement.outerHeight = toPixels(height);
    if (width > 0 && left + width <= screenWidth)
        placement.outerWidth = toPixels(width);
    return placement;
}

} // namespace KVSAMMLUNG
