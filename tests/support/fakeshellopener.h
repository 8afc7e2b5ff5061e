#pragma once

#include "help/shellopener.h"

#include <QList>
#include <QString>

// Records every target handed to the desktop, with its show mode, and opens nothing.
class FakeShellOpener : public ShellOpener {
public:
    struct Opened {
        QString target;
        int showMode;
        bool operator==(const Opened&) const = default;
    };

    void openTarget(const QString& target, int showMode) override {
        opened.append({target, showMode});
    }

    QList<Opened> opened;
};
