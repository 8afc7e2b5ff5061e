#pragma once

#include <QString>

// Every message box of the program goes through this seam, so that tests can read what would
// be shown and answer it without a modal box. The title is always the program's name.
class Prompts {
public:
    enum class Icon { Information, Question, Error };
    // YesNo has "Ja" as its default button, YesNoDefaultNo "Nein" (for a question whose "Ja"
    // must be a deliberate choice).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;

    // Shows text with the icon and buttons and returns the button pressed. Line breaks in text
    // may be CR, LF or CR LF.
    virtual Answer show(Icon icon, const QString& text, Buttons buttons) = 0;
};
