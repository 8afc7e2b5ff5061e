#include "settings/formplacement.h"

#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "util/numerictext.h"
#include "util/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace KVSAMMLUNG {

namespace {

int toPixels(double twips) {
    return RoundHalfEven(twips / TwipsPerPixel);
}

double storedNumber(const QString& key) {
    return NumericValue(GetSettingValue(key, -1));
}

// The room the window frame takes around the client area, as far as it is known yet.
QSize frameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

// Gives a window an outer size. The frame of a window that has not been shown yet is unknown
// (the window manager adds it later), so the outer size is taken for the client size at first
// and corrected once the frame shows up; otherwise the window would grow by its frame on every
// run.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget* window, std::optional<int> width, std::optional<int> height)
        : QObject(window)
        , window_(window)
        , width_(width)
        , height_(height) {
        apply();
        if (frameExtra(window).isNull() && !window->isVisible())
            window->installEventFilter(this);
        else
            deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::Show) &&
            !frameExtra(window_).isNull()) {
            window_->removeEventFilter(this);
            apply();
            deleteLater();
        }
        return false;
    }

private:
    void apply() {
        const QSize extra = frameExtra(window_);
        QSize client = window_->size();
        if (width_)
            client.setWidth(*width_ - extra.width());
        if (height_)
            client.setHeight(*height_ - extra.height());
        window_->resize(client);
    }

    QWidget* window_;
    std::optional<int> width_;
    std::optional<int> height_;
};

} // namespace

QRect PrimaryScreenTwips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    const QRect pixels = screen->geometry();
    return QRect(PixelsToTwips(pixels.x()), PixelsToTwips(pixels.y()),
                 PixelsToTwips(pixels.width()), PixelsToTwips(pixels.height()));
}

void CenterForm(QWidget* window) {
    CenterForm(window, PrimaryScreenTwips());
}

void CenterForm(QWidget* window, const QRect& screenTwips) {
    const QRect outer = window->frameGeometry();
    // Integer division truncates towards zero, as the halving must for a negative offset.
    const int left = (screenTwips.width() - PixelsToTwips(outer.width())) / 2;
    const int top = (screenTwips.height() - PixelsToTwips(outer.height())) / 2;
    window->move(toPixels(screenTwips.x() + left), toPixels(screenTwips.y() + top));
}

void SaveFormPlacement(QWidget* window) {
    SaveFormPlacement(window, PrimaryScreenTwips());
}

void SaveFormPlacement(QWidget* window, const QRect& screenTwips) {
    const QRect outer = window->frameGeometry();
    SaveSettingValue(SettingKeys::Top, PixelsToTwips(outer.y()) - screenTwips.y());
    SaveSettingValue(SettingKeys::Left, PixelsToTwips(outer.x()) - screenTwips.x());
    SaveSettingValue(SettingKeys::Width, PixelsToTwips(outer.width()));
    SaveSettingValue(SettingKeys::Height, PixelsToTwips(outer.height()));
}

void RestoreFormPlacement(QWidget* window) {
    RestoreFormPlacement(window, PrimaryScreenTwips());
}

void RestoreFormPlacement(QWidget* window, const QRect& screenTwips) {
    const double top = storedNumber(SettingKeys::Top);
    const double left = storedNumber(SettingKeys::Left);
    const double width = storedNumber(SettingKeys::Width);
    const double height = storedNumber(SettingKeys::Height);
    const double screenHeight = screenTwips.height();
    const double screenWidth = screenTwips.width();

    // A stored size below the window's design size (the size it has before the placement is
    // restored) would give a window too small to use, down to none at all.
    const QRect design = window->frameGeometry();
    const bool sizeUsable = !(width > 0 && toPixels(width) < design.width()) &&
                            !(height > 0 && toPixels(height) < design.height());

    if (sizeUsable && 0 <= top && top < screenHeight && 0 <= left && left < screenWidth) {
        window->move(toPixels(screenTwips.x() + left), toPixels(screenTwips.y() + top));
        // Each dimension is taken only where it fits; the position stands either way.
        std::optional<int> outerWidth;
        std::optional<int> outerHeight;
        if (height > 0 && top + height <= screenHeight)
            outerHeight = toPixels(height);
        if (width > 0 && left + width <= screenWidth)
            outerWidth = toPixels(width);
        if (outerWidth || outerHeight)
            new OuterSizeKeeper(window, outerWidth, outerHeight);
    } else {
        CenterForm(window, screenTwips);
    }
    window->update();
}

} // namespace KVSAMMLUNG
