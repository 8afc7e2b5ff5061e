/*
 * Creates one filter, owned by the window, and installs it on every push button below the window.
 * The filter turns plain Return or Enter presses into clicks and consumes them.
 */
#include "shell/enterpressesbutton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is removed so that the keypad's Enter counts as plain; any other
        // modifier, such as Shift, lets the key through unchanged.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            modifiers != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && button->isEnabled() && !key->isAutoRepeat())
            button->click();
        // The key is consumed even when no click follows (a disabled button or a repeat), so a
        // held key clicks only once.
        return true;
    }
};

} // namespace

void LetEnterPressButtons(QWidget* window) {
    auto* filter = new EnterPressesButton(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}
