#include "MidiFileCommand.h"

#include "../editing/BarRoll.h"
#include "../model/DecimalText.h"
#include "../phrases/FileAccess.h"
#include "../phrases/SaveAndOpen.h"
#include "../phrases/TextCodec.h"
#include "MelodyExport.h"

namespace kavrel {

std::string midiFilePath(const FormValues& form) {
    std::string name = form.title;
    if (!form.phraseName.empty()) {
        name += "-" + form.phraseName;
    }
    return form.filePath + name + ".mid";
}

void saveMidiFileCommand(Workspace& ws) {
    if (ws.melody.size() < 2) {
        ws.dialogs.showMessage("音符がありません(MIDI保存)");
        return;
    }
    if (!titleNamesAFile(ws)) {
        return;
    }
    const std::string& phraseName = ws.form.phraseName;
    if (const int64_t position = refusedFileNamePosition(phraseName); position > 0) {
        ws.dialogs.showMessage(
            "フレーズ名の" + toText(position) +
            "文字目に、ファイル名に使えない(使わない方がいい)文字が使われています\n"
            "フレーズ名を修正してください");
        return;
    }
    SmfSong song;
    song.microsPerQuarter = microsPerQuarter(ws.form.quarterNoteMs, ws.form.tempo);
    song.beatsPerBar = ws.form.timeSignature == 0 ? 3 : 4;
    // Japanese sequencers read track names in Shift-JIS, as the phrase file is written.
    song.tracks.push_back(
        trackFromMelody(encodeCp932(phraseName.empty() ? ws.form.title : phraseName),
                        ws.melody.rows(), leadInRest(ws.form)));
    const std::vector<uint8_t> bytes = writeStandardMidiFile(song);
    const std::string path = midiFilePath(ws.form);
    writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ws.dialogs.showMessage("MIDIファイルを保存しました\n" + path);
}

}  // namespace kavrel
