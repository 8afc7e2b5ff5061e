#pragma once

#include "session/sessionwindow.h"

#include <QMap>

// The main window's surface as plain values, for session tests without widgets.
class FakeSessionWindow : public SessionWindow {
public:
    void setCaption(const QString& c) override { windowCaption = c; }
    QString caption() const override { return windowCaption; }
    void setStatusText(const QString& text) override { status = text; }
    void setButtonEnabled(int index, bool enabled) override { buttonEnabled[index] = enabled; }
    void setListFrameCaption(const QString& c) override { listFrameCaption = c; }

    QString windowCaption;
    QString status;
    QString listFrameCaption;
    QMap<int, bool> buttonEnabled{{0, true}, {1, false}};
};
