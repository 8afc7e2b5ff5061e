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
    void setTickRunning(bool running) override { tickRunning = running; }
    void setTickBarRange(int minimum, int maximum) override {
        tickBarMinimum = minimum;
        tickBarMaximum = maximum;
    }
    void setTickBarValue(int value) override {
        // A real progress bar ignores values outside its range; here that is a fault to see.
        if (value < tickBarMinimum || value > tickBarMaximum)
            tickBarOutOfRange = true;
        tickBarValue = value;
    }
    void setTimeOutEntries(const QStringList& entries) override { timeOutEntries = entries; }
    int timeOutEntryCount() const override { return int(timeOutEntries.size()); }
    void selectTimeOutEntry(int position) override { timeOutPosition = position; }
    int selectedTimeOutPosition() const override { return timeOutPosition; }
    QString selectedTimeOutText() const override { return timeOutEntries.value(timeOutPosition); }

    QString windowCaption;
    QString status;
    QString listFrameCaption;
    QMap<int, bool> buttonEnabled{{0, true}, {1, false}};
    bool tickRunning = false;
    int tickBarMinimum = 0;
    int tickBarMaximum = 0;
    int tickBarValue = 0;
    bool tickBarOutOfRange = false;
    QStringList timeOutEntries;
    int timeOutPosition = -1;
};
