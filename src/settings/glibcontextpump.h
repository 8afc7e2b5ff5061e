#pragma once

#include <QObject>

class QTimer;

// The keyring library finishes its requests on GLib's default main context. Under GLib's event
// dispatcher Qt runs that context anyway; under Qt's own dispatcher nothing would, and no
// request would ever be answered. While at least one request is out, this runs the context's
// ready sources every few milliseconds from Qt's event loop; with no request out it costs
// nothing.
class GlibContextPump : public QObject {
    Q_OBJECT
public:
    explicit GlibContextPump(QObject* parent = nullptr);

    // A request went out; each Hold() is matched by one Release() when it is answered.
    void Hold();
    void Release();

    // Whether the running event dispatcher runs GLib's default context itself.
    static bool DispatcherRunsGlib();

    static constexpr int IntervalMs = 5;

private:
    void pump();

    QTimer* timer_;
    int held_ = 0;
};
