/*
 * Reads a demo mailbox from the environment and, when a server is named, makes it the session's
 * account and starts the log-on; an unset mailbox or password stays empty.
 */
#include "shell/demologon.h"

#include "session/session.h"
#include "settings/account.h"

void StartDemoLogOn(Session& session) {
    const QString server = qEnvironmentVariable("BOXFEGER_DEMO_SERVER");
    if (server.isEmpty())
        return;
    const ServerAddress address = SplitServerPort(server);
    session.SetAccount({address.name, address.port, qEnvironmentVariable("BOXFEGER_DEMO_MAILBOX"),
                        qEnvironmentVariable("BOXFEGER_DEMO_PASSWORD")});
    session.ConnectSession();
}
