#include "connection/networkmanagerconnection.h"
#include "help/desktopshellopener.h"
#include "help/pictures.h"
#include "session/tcppop3socket.h"
#include "settings/keychainsecretstore.h"
#include "shell/commandline.h"
#include "shell/form1.h"
#include "shell/messageboxprompts.h"
#include "util/programname.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

int main(int argc, char* argv[]) {
    // The parameters are read first; then a password among them is wiped from the argument
    // memory, where every local user could read it in the process list.
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters << QString::fromLocal8Bit(argv[i]);
    WipeCommandLinePassword(argc, argv);

    // Qt's own event dispatcher: the GLib one wakes itself through an extra system call
    // whenever a socket notifier is switched, which a listing does twice per reply.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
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
    // Hang-up mode ends here, without the window ever being shown.
    if (!window.Load(parameters))
        return 0;
    window.show();
    return QApplication::exec();
}
