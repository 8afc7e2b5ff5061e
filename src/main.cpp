#include "connection/networkmanagerconnection.h"
#include "session/tcppop3socket.h"
#include "settings/keychainsecretstore.h"
#include "shell/demologon.h"
#include "shell/form1.h"
#include "shell/messageboxprompts.h"
#include "util/programname.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(OrganisationName());
    QApplication::setApplicationName(ProgramName());

    // Standard buttons (Ja, Nein, Abbrechen) in German.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    MessageBoxPrompts prompts;
    NetworkManagerConnection internet;
    KeychainSecretStore secrets(ProgramName());
    Form1 window({new TcpPop3Socket, &prompts, &internet, &secrets});
    prompts.setParent(&window);
    window.Load();
    window.show();

    StartDemoLogOn(window.session());
    return QApplication::exec();
}
