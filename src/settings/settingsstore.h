#pragma once

#include <QString>
#include <QVariant>

// The per-user settings store: organisation "Kvarlo Software", application and section
// "Boxfeger". Every value is text; numbers are stored as their decimal text. Nothing is cached
// here, so every read sees what the last write left.
namespace KVSAMMLUNG {

// The stored value of key, or defaultValue as text when there is none (-1 gives "-1").
QString GetSettingValue(const QString& key, const QVariant& defaultValue);

// Stores value as text under key, creating or replacing it.
void SaveSettingValue(const QString& key, const QVariant& value);

// Removes key from the section; a missing key is no error.
void DeleteSettingValue(const QString& key);

} // namespace KVSAMMLUNG
