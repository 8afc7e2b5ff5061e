#include "settings/glibcontextpump.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <glib.h>

namespace {

// A bound on the sources run per pass, so a source that keeps itself ready cannot hold the
// event loop.
constexpr int MaxDispatchesPerPass = 64;

} // namespace

GlibContextPump::GlibContextPump(QObject* parent)
    : QObject(parent)
    , timer_(new QTimer(this)) {
    timer_->setInterval(IntervalMs);
    connect(timer_, &QTimer::timeout, this, &GlibContextPump::pump);
}

void GlibContextPump::Hold() {
    if (++held_ == 1 && !DispatcherRunsGlib())
        timer_->start();
}

void GlibContextPump::Release() {
    if (held_ > 0 && --held_ == 0)
        timer_->stop();
}

bool GlibContextPump::DispatcherRunsGlib() {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

void GlibContextPump::pump() {
    for (int i = 0; i < MaxDispatchesPerPass && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}
