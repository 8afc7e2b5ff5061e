// Linked into every test program by boxfeger_add_test: the settings store lives in a temporary
// folder of the test's own before anything can open it, and a test program whose store would
// lie anywhere else stops at once instead of touching the user's settings.
#include "support/settingssandbox.h"

#include <QCoreApplication>

namespace {

// Runs before main(), so before QSettings can have fixed its folder.
const bool entered = [] {
    SettingsSandbox::enter();
    return true;
}();

void checkIsolated() {
    if (!entered || !SettingsSandbox::isolated())
        qFatal("The settings store of this test is not in its sandbox: %s",
               qPrintable(SettingsSandbox::openStore().fileName()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(checkIsolated)
