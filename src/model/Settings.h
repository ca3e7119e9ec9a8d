#pragma once

#include <optional>
#include <string>

#include "KeySendingSettings.h"
#include "WorkSettings.h"

namespace kavrel {

// The settings file "kavrel.ini", one key at a time, each write reaching the file at once.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual bool exists() const = 0;
    // The key's value, or nothing when it is missing (or, for an integer, not a number).
    std::optional<int> readInt(const std::string& section, const std::string& key);
    virtual std::optional<std::string> readString(const std::string& section,
                                                  const std::string& key) = 0;
    virtual void writeInt(const std::string& section, const std::string& key, int value) = 0;
    virtual void writeString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
};

// Where the window stands on the screen, in pixels.
struct WindowPosition {
    int top = 0;
    int left = 0;
};

inline constexpr int kDefaultKeyTimingMs = 100;

// The check boxes kept between sessions, both on at first, and the range of the pitches
// suggested from a song ("音域", MIDI notes, C3–C6 at first).
struct CheckedChoices {
    bool audition = true;      // "音で確認"
    bool snapToOnsets = true;  // "発音に合わせる"
    int lowestSuggestedNote = 48;
    int highestSuggestedNote = 84;
    // The user set the range; else it is the default, or one found in a song, which is never
    // kept.
    bool rangeChosen = false;
};

// At window creation: fills the file path, the key timing and the check boxes, and returns the
// stored window position; nothing when there is no settings file (the window is then centred).
std::optional<WindowPosition> loadSettings(SettingsStore& store, WorkSettings& work,
                                           KeySendingSettings& keySending, CheckedChoices& checked);

// At window destruction: the position and the check boxes always; the file path and the key timing
// only while a file path is filled in. A key timing that is not a number throws after the other
// keys are written, so only "Keytiming" is lost.
void saveSettings(SettingsStore& store, const WorkSettings& work,
                  const KeySendingSettings& keySending, const CheckedChoices& checked,
                  WindowPosition position);

// The MIDI output chosen beside "midi test", by its name; empty for the default. Read when the
// window opens and written at once when the user chooses.
std::string loadOutputChoice(SettingsStore& store);
void saveOutputChoice(SettingsStore& store, const std::string& destination);

// "曲の頭から" beside "MIDI保存": read with the other settings, written at once when ticked or
// cleared.
void saveMidiFromSongStart(SettingsStore& store, bool on);

// The soundfont the built-in synthesizer loads, by its path; empty until the user chooses one.
std::string loadSoundFontChoice(SettingsStore& store);
void saveSoundFontChoice(SettingsStore& store, const std::string& path);

// The loops kept for the song at `songPath` (section "loops", the path as the key), as
// loopMarkersText writes them; empty when none were kept.
std::string loadSongLoops(SettingsStore& store, const std::string& songPath);
void saveSongLoops(SettingsStore& store, const std::string& songPath, const std::string& text);

}  // namespace kavrel
