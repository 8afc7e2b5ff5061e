#pragma once

#include <QtGlobal>

// The program runs on Qt's own event dispatcher: GLib's wakes itself through an extra system
// call whenever a socket notifier is switched, which a listing does twice per reply. A
// QT_NO_GLIB already set, even empty (GLib's dispatcher), is left as it is. Runs before the
// application object is made; everything that must behave as the program does (its tests and
// benchmarks) calls it the same way.
inline void ChooseEventDispatcher() {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
}
