/*
 * Turns a left-button press followed by a left-button release inside a widget into a call of a
 * stored action, using an event filter the widget owns; the filter never consumes events, so the
 * widget still sees them.
 */
#include "help/clickaction.h"

#include <QMouseEvent>
#include <QWidget>

namespace Help {

namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> action)
        : QObject(widget)
        , widget_(widget)
        , action_(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_)
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            // A press of any other button clears the flag, so a right press then a left release is
            // no click.
            pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the widget's rectangle, such as after dragging away, is no click.
            const bool click = pressed_ && mouse->button() == Qt::LeftButton &&
                               widget_->rect().contains(mouse->position().toPoint());
            pressed_ = false;
            if (click)
                action_();
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> action_;
    bool pressed_ = false;
};

} // namespace

void OnClick(QWidget* widget, std::function<void()> action) {
    new ClickFilter(widget, std::move(action));
}

} // namespace Help
