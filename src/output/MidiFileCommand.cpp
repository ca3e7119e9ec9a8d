/*
 * Turns the melody list into a Standard MIDI File on disk. The checks run first and return early;
 * then tempo, bar length and the optional song lead-in are settled, because the track's start tick
 * depends on them. The whole file is built in memory before the write, so a melody that cannot be
 * converted leaves by exception with the disk untouched.
 */
#include "MidiFileCommand.h"

#include <algorithm>

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "../phrases/FileAccess.h"
#include "../phrases/SaveAndOpen.h"
#include "../phrases/TextCodec.h"
#include "MelodyExport.h"
#include "MidiTempo.h"

namespace kavrel {

std::string midiFilePath(const WorkSettings& work, const PhraseSettings& phrase) {
    std::string name = work.title;
    if (!phrase.name.empty()) {
        name += "-" + phrase.name;
    }
    // No separator is added: the path "songs" and the title "tune" give "songstune.mid".
    return work.filePath + name + ".mid";
}

void saveMidiFileCommand(Workspace& ws, std::optional<double> firstNoteSongMs) {
    // Row 0 is the start row, so a melody needs two rows to hold a note.
    if (ws.melody.size() < 2) {
        ws.dialogs.showMessage("音符がありません(MIDI保存)");
        return;
    }
    if (!titleNamesAFile(ws)) {
        return;
    }
    const std::string& phraseName = ws.phrase.name;
    if (const int64_t position = refusedFileNamePosition(phraseName); position > 0) {
        ws.dialogs.showMessage(
            "フレーズ名の" + toText(position) +
            "文字目に、ファイル名に使えない(使わない方がいい)文字が使われています\n"
            "フレーズ名を修正してください");
        return;
    }
    SmfSong song;
    song.microsPerQuarter =
        microsPerQuarter(ws.work.settings.quarterNoteMs, ws.work.settings.tempo);
    song.beatsPerBar = beatsPerBar(ws.work.settings.timeSignature);
    const int restSixteenths = leadInRest(ws.phrase);
    if (firstNoteSongMs) {
        // The lead-in rest is played at the melody's tempo, after the song's bars.
        const double restMs =
            static_cast<double>(song.microsPerQuarter) / 1000 * std::max(restSixteenths, 0) / 4;
        // At 500000 µs per quarter a rest of 4 sixteenths takes 500 ms; a first note at 2500 ms
        // then leaves 2000 ms of song, which is one bar of four beats.
        if (const auto leadIn =
                songLeadIn(*firstNoteSongMs - restMs, song.microsPerQuarter, song.beatsPerBar)) {
            song.leadInTicks = leadIn->ticks;
            song.leadInMicrosPerQuarter = leadIn->microsPerQuarter;
        }
    }
    // Japanese sequencers read track names in Shift-JIS, as the phrase file is written.
    song.tracks.push_back(
        trackFromMelody(encodeCp932(phraseName.empty() ? ws.work.settings.title : phraseName),
                        ws.melody.rows(), restSixteenths, song.leadInTicks));
    const std::vector<uint8_t> bytes = writeStandardMidiFile(song);
    const std::string path = midiFilePath(ws.work.settings, ws.phrase);
    writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ws.dialogs.showMessage("MIDIファイルを保存しました\n" + path);
}

}  // namespace kavrel
