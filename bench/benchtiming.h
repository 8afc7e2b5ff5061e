#pragma once

#include <QElapsedTimer>

// Milliseconds per run of work, over repeats runs.
template <typename Work> double msPer(int repeats, Work work) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        work();
    return timer.nsecsElapsed() / 1e6 / repeats;
}
