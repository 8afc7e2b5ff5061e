#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures stored with the program's windows. They live in the widgets library's resources,
// which a static library must register before first use; every access goes through here.
namespace Help {

QPixmap Picture(const QString& name); // a file of :/help/, e.g. "banner.png"
QIcon ProgramIcon();

} // namespace Help
