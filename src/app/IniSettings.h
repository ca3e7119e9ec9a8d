#pragma once

#include <QSettings>
#include <QString>

#include "model/Settings.h"

namespace kavrel {

// "kavrel.ini" through QSettings in INI form; every write is flushed at once.
class IniSettings : public SettingsStore {
  public:
    explicit IniSettings(const QString& path);

    // Beside the executable when that folder is writable (as a portable program keeps it);
    // otherwise in the user's configuration folder, ~/.config/kavrel/kavrel.ini.
    static QString defaultPath();

    const QString& path() const { return path_; }
    bool exists() const override;
    std::optional<std::string> readString(const std::string& section,
                                          const std::string& key) override;
    void writeInt(const std::string& section, const std::string& key, int value) override;
    void writeString(const std::string& section, const std::string& key,
                     const std::string& value) override;

  private:
    QString path_;
    QSettings settings_;
};

}  // namespace kavrel
