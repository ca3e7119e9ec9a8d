#pragma once

#include <QString>
#include <QWidget>

namespace kavrel::testing {

// The window's control with the given object name; a test cannot go on without it.
template <typename T>
T* findControl(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        qFatal("no control named %s", name);
    }
    return child;
}

}  // namespace kavrel::testing
