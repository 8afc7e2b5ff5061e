#pragma once

class QWidget;

// On the system the main window's design comes from, Enter presses the button that has the
// focus. Qt's push buttons outside a dialog react to the space bar only; this makes Enter (and
// the keypad's Enter) click every push button below window while it has the focus. A held key
// clicks once. Dialogs keep their own Enter rules: only the buttons present now are changed.
void LetEnterPressButtons(QWidget* window);
