/*
 * Translates between note numbers and names for the spin box. Showing, reading and checking the
 * text share noteOf, so they agree on what a note is.
 */
#include "NoteBox.h"

#include "editing/PitchNames.h"

namespace kavrel {

namespace {

constexpr int kHighestNote = 127;

QString nameOf(int note, bool flats) {
    const PitchName pitch = pitchNameOf(note, flats);
    return QString::fromStdString(pitch.name + pitch.octave);
}

}  // namespace

NoteBox::NoteBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, kHighestNote);
    // valueChanged then waits until editing ends, and half-typed notes aren't reported.
    setKeyboardTracking(false);
}

std::optional<int> NoteBox::noteOf(const QString& text) {
    const QString wanted = text.trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber) {
        // 128 gives nothing; it isn't tried as a name.
        return number >= 0 && number <= kHighestNote ? std::optional<int>(number) : std::nullopt;
    }
    return noteNumberOf(wanted.toStdString());
}

QString NoteBox::textFromValue(int value) const {
    return nameOf(value, false);
}

int NoteBox::valueFromText(const QString& text) const {
    // Unreadable text keeps the present value.
    return noteOf(text).value_or(value());
}

QValidator::State NoteBox::validate(QString& input, int& /*pos*/) const {
    const auto note = noteOf(input);
    if (note && *note >= minimum() && *note <= maximum()) {
        return QValidator::Acceptable;
    }
    // Up to four characters may still become a note.
    return input.size() <= 4 ? QValidator::Intermediate : QValidator::Invalid;
}

}  // namespace kavrel
