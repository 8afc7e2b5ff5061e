/*
 * Records each box, runs onShow while it is up, then answers with the next queued answer or the
 * default for its buttons.
 */
#include "support/fakeprompts.h"

Prompts::Answer FakePrompts::show(Icon icon, const QString& text, Buttons buttons) {
    shown.append({icon, text, buttons});
    if (onShow)
        onShow(shown.last());
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        break;
    }
    return Answer::No;
}
