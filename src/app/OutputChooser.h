#pragma once

#include <QComboBox>

#include <functional>

namespace kavrel {

// The output chooser looks at the system's ports again each time it opens.
class OutputChooser : public QComboBox {
  public:
    OutputChooser() {
        setObjectName(QStringLiteral("MidiOutputBox"));
        setAccessibleName(QStringLiteral("MIDI出力"));
        setToolTip(QStringLiteral("試聴と midi test の出力先"));
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(12);
    }
    std::function<void()> aboutToShowPopup;

    void showPopup() override {
        if (aboutToShowPopup) {
            aboutToShowPopup();
        }
        QComboBox::showPopup();
    }
};

}  // namespace kavrel
