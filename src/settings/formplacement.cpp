#include "settings/formplacement.h"

#include "settings/storedplacement.h"
#include "util/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace KVSAMMLUNG {

namespace {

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
    window->move(CenteredPosition(window->frameGeometry().size(), screenTwips));
}

void SaveFormPlacement(QWidget* window) {
    SaveFormPlacement(window, PrimaryScreenTwips());
}

void SaveFormPlacement(QWidget* window, const QRect& screenTwips) {
    SavePlacement(window->frameGeometry(), screenTwips);
}

void RestoreFormPlacement(QWidget* window) {
    RestoreFormPlacement(window, PrimaryScreenTwips());
}

void RestoreFormPlacement(QWidget* window, const QRect& screenTwips) {
    const Placement placement = RestoredPlacement(window->frameGeometry().size(), screenTwips);
    window->move(placement.position);
    if (placement.outerWidth || placement.outerHeight)
        new OuterSizeKeeper(window, placement.outerWidth, placement.outerHeight);
    window->update();
}

} // namespace KVSAMMLUNG
