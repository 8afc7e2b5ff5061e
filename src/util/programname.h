#pragma once

#include <QString>

// The product name: window captions, message box titles and the settings section use it.
inline QString ProgramName() {
    return QStringLiteral("Boxfeger");
}

// The maker: the settings store is kept under this organisation.
inline QString OrganisationName() {
    return QStringLiteral("Kvarlo Software");
}
