#pragma once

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

}  // namespace kavrel
