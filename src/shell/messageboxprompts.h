#pragma once

#include "util/prompts.h"

class QWidget;

// The real prompts: modal QMessageBox instances with the program's title. The text is always
// shown as plain text, since it can carry what a server sent.
class MessageBoxPrompts : public Prompts {
public:
    explicit MessageBoxPrompts(QWidget* parent = nullptr)
        : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    Answer show(Icon icon, const QString& text, Buttons buttons) override;

    // The program's line breaks (single CR or CR LF) as the toolkit expects them.
    static QString displayText(const QString& text);

private:
    QWidget* parent_;
};
