#include "connection/networkmanagerconnection.h"
#include "help/desktopshellopener.h"
#include "help/pictures.h"
#include "session/tcppop3socket.h"
#include "settings/keychainsecretstore.h"
#include "shell/commandline.h"
#include "shell/form1.h"
#include "shell/messageboxprompts.h"
#include "util/eventdispatcher.h"
#include "util/programname.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

int main(int argc, char* argv[]) {
    // The parameters are read first; then everything after the first word is wiped from the
    // argument memory, where every local user could read a password in the process list.
    QStringList parameters;
    for (int i = 1; i < argc; ++i)
        parameters << QString::fromLocal8Bit(argv[i]);
    WipeCommandLineAfterFirstWord(argc, argv);

    ChooseEventDispatcher();
    // The words after the program's name are the user's: Qt would take some of them as options
    // of its own (a mailbox called "-platform"), so it sees only the program's name.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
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
