#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace kavrel {

// The core's strings are UTF-8.
inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string ss(const QString& text) {
    return text.toStdString();
}

// A path from a file dialog or a drop as the system's bytes, for opening the file.
inline std::string filePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace kavrel
