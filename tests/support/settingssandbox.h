#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Keeps a test program's settings store in a temporary directory of its own, never in the
// user's files. QSettings fixes its folder at first use, so enter() must run before the
// application object exists: call it from the test class's static initMain(), which QtTest
// runs first thing in main().
namespace SettingsSandbox {

inline QTemporaryDir& directory() {
    static QTemporaryDir dir;
    return dir;
}

inline void enter() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(directory().path()));
}

inline QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("Kvarlo Software"), QStringLiteral("Boxfeger"));
}

// True when the store really lies in the sandbox.
inline bool isolated() {
    return directory().isValid() &&
           openStore().fileName().startsWith(directory().path() + QLatin1Char('/'));
}

// Empties the store, for a fresh start in every test.
inline void clear() {
    QSettings store = openStore();
    store.clear();
    store.sync();
}

// The settings file as it lies on disk.
inline QByteArray fileContents() {
    openStore().sync();
    QFile file(openStore().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace SettingsSandbox
