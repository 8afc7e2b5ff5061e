#include "connection/internetconnection.h"
#include "session/session.h"
#include "session/tcppop3socket.h"
#include "settings/account.h"
#include "settings/keychainsecretstore.h"
#include "shell/form1.h"
#include "shell/messageboxprompts.h"
#include "util/programname.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kvarlo Software"));
    QApplication::setApplicationName(QStringLiteral("Boxfeger"));

    // Standard buttons (Ja, Nein, Abbrechen) in German.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    MessageBoxPrompts prompts;
    OnlineNoModem internet;
    KeychainSecretStore secrets(ProgramName());
    Form1 window({new TcpPop3Socket, &prompts, &internet, &secrets});
    prompts.setParent(&window);
    window.Load();
    window.show();

    // The demo (scripts/demo.sh) names a local demo mailbox to log on to at once.
    const QString demoServer = qEnvironmentVariable("BOXFEGER_DEMO_SERVER");
    if (!demoServer.isEmpty()) {
        PopSession& pop = window.session().Record();
        SplitServerPort(demoServer, pop);
        pop.MailboxName = qEnvironmentVariable("BOXFEGER_DEMO_MAILBOX");
        pop.Password = qEnvironmentVariable("BOXFEGER_DEMO_PASSWORD");
        window.session().ConnectSession();
    }
    return QApplication::exec();
}
