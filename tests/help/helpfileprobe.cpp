// Prints the manual that the help button would open when this program lies where the installed
// program lies; exits 1 when it finds none. The installation test puts it beside the program.

#include "help/help.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString manual = Help::FindHelpFile();
    std::printf("%s\n", qPrintable(manual));
    return manual.isEmpty() ? 1 : 0;
}
