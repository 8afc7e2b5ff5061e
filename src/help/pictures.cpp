#include "help/pictures.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerHelpResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace Help {

QPixmap Picture(const QString& name) {
    registerHelpResources();
    return QPixmap(QStringLiteral(":/help/") + name);
}

QIcon ProgramIcon() {
    return QIcon(Picture(QStringLiteral("boxfeger.png")));
}

} // namespace Help
