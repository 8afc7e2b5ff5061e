/*
 * Shows the program's prompts as modal QMessageBox dialogs. Each call to show builds a new box,
 * turns the Icon and Buttons values into the toolkit's own, runs it with exec and turns the button
 * that was clicked back into an Answer. The text goes through displayText first so that the
 * program's CR line breaks come out as the toolkit expects.
 */
#include "shell/messageboxprompts.h"

#include "util/linebreaks.h"
#include "util/programname.h"

#include <QMessageBox>

QString MessageBoxPrompts::displayText(const QString& text) {
    return WithLfLineBreaks(text);
}

Prompts::Answer MessageBoxPrompts::show(Icon icon, const QString& text, Buttons buttons) {
    // The box lives on the stack for this call only; with a null parent_ it opens as a top-level
    // window.
    QMessageBox box(parent_);
    box.setWindowTitle(ProgramName());
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // The two yes/no variants differ only in which button Enter presses: Yes here, No below.
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        break;
    }
    // exec blocks until the box closes and returns the standard button chosen.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    // Ok lands here as well, because only Yes, No and Cancel have their own cases; a closed box
    // then gives No or Cancel, and an Ok-only box gives Ok.
    default:
        // The close box acts as the box's escape button: No, Cancel or OK.
        if (buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo)
            return Answer::No;
        return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
    }
}
