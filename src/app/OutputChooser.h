#pragma once

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <functional>

namespace kavrel {

// The output chooser looks at the system's ports again each time it opens. It is as wide as
// the names it offers, up to kMaxWidth; a longer name is shown cut with "…", whole in its
// tooltip and in the list that opens.
class OutputChooser : public QComboBox {
  public:
    static constexpr int kMaxWidth = 260;

    OutputChooser() {
        setObjectName(QStringLiteral("MidiOutputBox"));
        setAccessibleName(QStringLiteral("MIDI出力"));
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        setMaximumWidth(kMaxWidth);
        connect(this, &QComboBox::currentTextChanged, this, [this](const QString& name) {
            setToolTip(QStringLiteral("試聴と midi test の出力先: ") + name);
        });
        setToolTip(QStringLiteral("試聴と midi test の出力先"));
    }
    std::function<void()> aboutToShowPopup;

    void showPopup() override {
        if (aboutToShowPopup) {
            aboutToShowPopup();
        }
        QComboBox::showPopup();
    }

    // The name as far as the box shows it.
    QString shownText() const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shownText();
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

}  // namespace kavrel
