#pragma once

#include <QLabel>

#include <string>

#include "QtText.h"

namespace kavrel {

inline void setText(QLabel* label, const std::string& text) {
    const QString value = qs(text);
    if (label->text() != value) {
        label->setText(value);
    }
}

// A value label reads as its caption followed by its value, so a screen reader can read the
// tempo or the step count; the name's change is announced.
inline void setValue(QLabel* label, const char* caption, const std::string& text) {
    setText(label, text);
    const QString name =
        text.empty() ? QString::fromUtf8(caption) : QString::fromUtf8(caption) + u' ' + qs(text);
    if (label->accessibleName() != name) {
        label->setAccessibleName(name);
    }
}

}  // namespace kavrel
