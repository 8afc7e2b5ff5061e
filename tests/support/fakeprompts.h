#pragma once

#include "util/prompts.h"

#include <QList>
#include <QString>

#include <functional>

// Records every message box and answers it without showing anything. Answers queued with
// answerNext() are used first; otherwise OK boxes get OK, OK/Cancel boxes Cancel and Yes/No
// boxes No, the answers that change nothing.
class FakePrompts : public Prompts {
public:
    struct Shown {
        Icon icon;
        QString text;
        Buttons buttons;
    };

    Answer show(Icon icon, const QString& text, Buttons buttons) override;

    void answerNext(Answer answer) { answers_.append(answer); }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    QList<Shown> shown;
    // Runs while a box is "up", before it is answered: a test can look at the program's state
    // at that moment.
    std::function<void(const Shown&)> onShow;

private:
    QList<Answer> answers_;
};
