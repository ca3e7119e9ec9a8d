/*
 * Moves settings between the key store and the structs the window works with. loadSettings reads
 * the main set in one go and replaces missing or malformed integers with defaults; saveSettings
 * writes most of it back. The output, the soundfont, the song-start choice and the loops have
 * their own functions, each handling a single key.
 */
#include "Settings.h"

#include "DecimalText.h"

namespace kavrel {

namespace {

const char* const kOutputChoiceKey = "MidiOutput";
const char* const kSoundFontKey = "SoundFont";

}  // namespace

std::optional<int> SettingsStore::readInt(const std::string& section, const std::string& key) {
    // Goes through readString, so a store supplies only the text; a failed conversion looks the
    // same to callers as a missing key.
    const auto text = readString(section, key);
    if (!text) {
        return std::nullopt;
    }
    try {
        return toInt(*text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

std::optional<WindowPosition> loadSettings(SettingsStore& store, WorkSettings& work,
                                           KeySendingSettings& keySending,
                                           CheckedChoices& checked) {
    // Leaves before touching any argument, so the caller's values stand.
    if (!store.exists()) {
        return std::nullopt;
    }
    WindowPosition position;
    position.top = store.readInt("position", "Top").value_or(0);
    position.left = store.readInt("position", "Left").value_or(0);
    work.filePath = store.readString("setting", "SaveFilePath").value_or("");
    // The timing is held as text, but passes through an integer here, so stored text that is no
    // number comes back as "100".
    keySending.keyTiming =
        toText(store.readInt("setting", "Keytiming").value_or(kDefaultKeyTimingMs));
    keySending.midiFromSongStart = store.readInt("setting", "MidiFromSongStart").value_or(0) != 0;
    checked.audition = store.readInt("setting", "Audition").value_or(1) != 0;
    checked.snapToOnsets = store.readInt("setting", "SnapToOnsets").value_or(1) != 0;
    // A range that is no range of MIDI notes keeps the default.
    const auto lowest = store.readInt("setting", "SuggestLowestNote");
    const auto highest = store.readInt("setting", "SuggestHighestNote");
    // Before the choice was marked, every exit wrote the range: the default was nobody's.
    const CheckedChoices defaults;
    // Used only when the mark is missing: 48 and 84 then count as not chosen, 50 and 84 as chosen.
    // Missing notes also count as chosen here, but the check below turns them away.
    const bool isDefault =
        lowest == defaults.lowestSuggestedNote && highest == defaults.highestSuggestedNote;
    const bool chosen =
        store.readInt("setting", "SuggestRangeChosen").value_or(isDefault ? 0 : 1) != 0;
    // Presence is tested before the values are read. Equal ends such as 60 and 60 pass; 72 and 60,
    // or a highest note of 128, do not.
    if (chosen && lowest && highest && 0 <= *lowest && *lowest <= *highest && *highest <= 127) {
        checked.lowestSuggestedNote = *lowest;
        checked.highestSuggestedNote = *highest;
        checked.rangeChosen = true;
    }
    return position;
}

void saveSettings(SettingsStore& store, const WorkSettings& work,
                  const KeySendingSettings& keySending, const CheckedChoices& checked,
                  WindowPosition position) {
    store.writeInt("position", "Top", position.top);
    store.writeInt("position", "Left", position.left);
    store.writeInt("setting", "Audition", checked.audition ? 1 : 0);
    store.writeInt("setting", "SnapToOnsets", checked.snapToOnsets ? 1 : 0);
    store.writeInt("setting", "SuggestLowestNote", checked.lowestSuggestedNote);
    store.writeInt("setting", "SuggestHighestNote", checked.highestSuggestedNote);
    // The two notes above are written even when nobody chose them; a 0 here makes loadSettings
    // ignore them.
    store.writeInt("setting", "SuggestRangeChosen", checked.rangeChosen ? 1 : 0);
    // With no path, neither key is written, so the values stored earlier stay.
    if (!work.filePath.empty()) {
        store.writeString("setting", "SaveFilePath", work.filePath);
        store.writeInt("setting", "Keytiming", toInt(keySending.keyTiming));
    }
}

std::string loadOutputChoice(SettingsStore& store) {
    return store.readString("setting", kOutputChoiceKey).value_or("");
}

void saveOutputChoice(SettingsStore& store, const std::string& destination) {
    store.writeString("setting", kOutputChoiceKey, destination);
}

// loadSettings reads this key back, taking a missing one as off; saveSettings does not write it.
void saveMidiFromSongStart(SettingsStore& store, bool on) {
    store.writeInt("setting", "MidiFromSongStart", on ? 1 : 0);
}

std::string loadSoundFontChoice(SettingsStore& store) {
    return store.readString("setting", kSoundFontKey).value_or("");
}

void saveSoundFontChoice(SettingsStore& store, const std::string& path) {
    store.writeString("setting", kSoundFontKey, path);
}

// The path is the key as it stands, so the same song under another path has its own entry.
std::string loadSongLoops(SettingsStore& store, const std::string& songPath) {
    return store.readString("loops", songPath).value_or("");
}

void saveSongLoops(SettingsStore& store, const std::string& songPath, const std::string& text) {
    store.writeString("loops", songPath, text);
}

}  // namespace kavrel
