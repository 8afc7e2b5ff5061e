#include "settings/settingsstore.h"

#include "util/programname.h"

#include <QSettings>

namespace KVSAMMLUNG {

namespace {

// A fresh store object for every access: QSettings shares its file cache within the process
// and writes back when the object goes, so reads always see the latest writes.
QSettings openStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, OrganisationName(),
                     ProgramName());
}

QString sectionKey(const QString& key) {
    return ProgramName() + QLatin1Char('/') + key;
}

} // namespace

QString GetSettingValue(const QString& key, const QVariant& defaultValue) {
    return openStore().value(sectionKey(key), defaultValue.toString()).toString();
}

void SaveSettingValue(const QString& key, const QVariant& value) {
    openStore().setValue(sectionKey(key), value.toString());
}

void DeleteSettingValue(const QString& key) {
    openStore().remove(sectionKey(key));
}

} // namespace KVSAMMLUNG
