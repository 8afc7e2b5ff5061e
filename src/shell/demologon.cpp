#include "shell/demologon.h"

#include "session/session.h"
#include "settings/account.h"

void StartDemoLogOn(Session& session) {
    const QString server = qEnvironmentVariable("BOXFEGER_DEMO_SERVER");
    if (server.isEmpty())
        return;
    PopSession& pop = session.Record();
    SplitServerPort(server, pop);
    pop.MailboxName = qEnvironmentVariable("BOXFEGER_DEMO_MAILBOX");
    pop.Password = qEnvironmentVariable("BOXFEGER_DEMO_PASSWORD");
    session.ConnectSession();
}
