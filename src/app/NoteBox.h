#pragma once

#include <QSpinBox>

#include <optional>

namespace kavrel {

// A spin box of MIDI notes that shows and takes note names ("C3", "F#4", "Bb2") as the list
// writes them; a plain number is taken as the note number.
class NoteBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit NoteBox(QWidget* parent = nullptr);

    // The note `text` names, nothing when it names none.
    static std::optional<int> noteOf(const QString& text);

  protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

}  // namespace kavrel
