#include "connection/internetconnection.h"
#include "session/tcppop3socket.h"
#include "shell/form1.h"
#include "shell/messageboxprompts.h"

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
    Form1 window({new TcpPop3Socket, &prompts, &internet});
    prompts.setParent(&window);
    window.Load();
    window.show();
    return QApplication::exec();
}
