#include "connection/networkmanagerconnection.h"
#include "help/desktopshellopener.h"
#include "help/pictures.h"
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
    QApplication::setWindowIcon(Help::ProgramIcon());
    // Ties the windows to the installed desktop entry (see packaging/).
    QGuiApplication::setDesktopFileName(QStringLiteral(BOXFEGER_APP_ID));

    // Standard buttons (Ja, Nein, Abbrechen) in German.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    MessageBoxPrompts prompts;
    NetworkManagerConnection internet;
    KeychainSecretStore secrets(ProgramName());
    DesktopShellOpener opener;
    Form1 window({new TcpPop3Socket, &prompts, &internet, &secrets, &opener});
    prompts.setParent(&window);
    window.Load();
    window.show();

    StartDemoLogOn(window.session());
    return QApplication::exec();
}
