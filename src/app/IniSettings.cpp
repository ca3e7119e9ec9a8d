/*
 * Keeps named values in an INI file through one QSettings object that lives as long as the store.
 * Reading and writing share keyOf, which joins section and key with a slash, so a section becomes
 * a group of the file.
 */
#include "IniSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kavrel {

namespace {

QString keyOf(const std::string& section, const std::string& key) {
    return QString::fromStdString(section + "/" + key);
}

}  // namespace

IniSettings::IniSettings(const QString& path)
    : path_(path), settings_(path, QSettings::IniFormat) {}

QString IniSettings::defaultPath() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The folder is tested, not the file, so the choice does not depend on whether kavrel.ini
    // exists yet.
    if (QFileInfo(exeDir).isWritable()) {
        return QDir(exeDir).filePath(QStringLiteral("kavrel.ini"));
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("kavrel/kavrel.ini"));
}

bool IniSettings::exists() const {
    return QFileInfo::exists(path_);
}

std::optional<std::string> IniSettings::readString(const std::string& section,
                                                   const std::string& key) {
    const QVariant value = settings_.value(keyOf(section, key));
    // A missing key gives an invalid value and so nothing, which keeps it apart from a key stored
    // with an empty text.
    if (!value.isValid() || !value.canConvert<QString>()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void IniSettings::writeInt(const std::string& section, const std::string& key, int value) {
    settings_.setValue(keyOf(section, key), value);
    settings_.sync();
}

void IniSettings::writeString(const std::string& section, const std::string& key,
                              const std::string& value) {
    settings_.setValue(keyOf(section, key), QString::fromStdString(value));
    settings_.sync();
}

}  // namespace kavrel
