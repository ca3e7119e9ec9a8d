// Fuzz target for phrase files, both ways.
//
// Reading: any bytes are decoded, split into lines and read like a dropped file. Reading must
// end (whole or at a recorded fault with a short message) without a crash, leave every phrase
// complete, and what was read (even in part) must be accepted by the writer and come back
// unchanged through writing and reading again.
//
// Writing: the input (after its first byte, which picks the field) goes into one field of a
// work, as a user could type or paste it. The writer refuses it exactly when it cannot stand
// on a line, before anything is written; what it accepts reads back as the same value unless
// it held characters that do not come back from CP932, which are reported.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "model/MelodyList.h"
#include "model/PhraseSettings.h"
#include "model/Work.h"
#include "phrases/FileAccess.h"
#include "phrases/Keywords.h"
#include "phrases/LineValues.h"
#include "phrases/PhraseFile.h"
#include "phrases/PhraseLines.h"
#include "phrases/TextCodec.h"

namespace {

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

void requireCompletePhrases(const std::vector<kavrel::Phrase>& phrases) {
    for (const auto& phrase : phrases) {
        require(phrase.lines.size() >= 12);
        require(phrase.lines.back() == kavrel::keyword::kEnd);
        require(phrase.lines[3] == phrase.name);
        require(!kavrel::isKeyword(phrase.name));
    }
}

void checkReader(std::string_view bytes) {
    const std::string text = kavrel::decodeFileText(bytes);
    if (!kavrel::startsPhraseFile(text)) {
        return;
    }
    // Splitting agrees with the reader's own walk over the lines.
    require(kavrel::splitLines(text).front() == kavrel::keyword::kStart);
    const kavrel::PhraseFileContent content = kavrel::parsePhraseFile(text);
    requireCompletePhrases(content.phrases);
    if (content.fault) {
        require(content.fault->line >= 1);
        require(content.fault->line <= kavrel::countLines(text));
        // A message quotes excerpts, never a whole value.
        require(kavrel::describeFault(*content.fault).size() < 600);
    }
    for (std::size_t line : content.undecodedLines) {
        require(line >= 1 && line <= kavrel::countLines(text));
    }

    // What was read, whole or in part, is accepted by the writer, written whole and reads
    // back to the same file.
    kavrel::Work first;
    kavrel::applyPhraseFile(first, content);
    require(!kavrel::phraseFileRefusal(first));
    const std::string written = kavrel::phraseFileBytes(first);
    const kavrel::PhraseFileContent again =
        kavrel::parsePhraseFile(kavrel::decodeFileText(written));
    require(!again.fault);
    require(again.phrases.size() == content.phrases.size());
    kavrel::Work second;
    kavrel::applyPhraseFile(second, again);
    require(kavrel::phraseFileBytes(second) == written);
}

// A small work: title, settings, one stored phrase of two notes, and the same melody and
// phrase settings beside it, as the window would hold them.
struct SampleWork {
    kavrel::Work work;
    kavrel::MelodyList melody;
    kavrel::PhraseSettings phrase;

    SampleWork() {
        kavrel::WorkSettings& s = work.settings;
        s.title = "work";
        s.tempo = "120";
        s.quarterNoteMs = "500";
        s.minimumInterval = "502";
        s.resolution = "125";
        phrase.name = "intro";
        melody.replaceAll({kavrel::MelodyRow{{"5230015", "", "", "", "", "", ""}},
                           kavrel::MelodyRow{{"5230517", "502", "200", "2", "4", "E", "64"}},
                           kavrel::MelodyRow{{"5231263", "746", "297", "3", "4", "G", "67"}}});
        storePhrase();
    }
    void storePhrase() {
        work.phrases.append({phrase.name, kavrel::phraseLinesOf(melody, phrase)});
    }
};

void checkWriter(std::string_view input) {
    if (input.empty()) {
        return;
    }
    const unsigned target = static_cast<unsigned char>(input.front()) % 12;
    const std::string value(input.substr(1));
    SampleWork sample;
    const bool lineProblem = kavrel::lineValueProblem(value, "x").has_value();

    kavrel::WorkSettings& s = sample.work.settings;
    std::string* header[] = {&s.title, &s.tempo, &s.quarterNoteMs, &s.minimumInterval,
                             &s.resolution};
    if (target < 5) {
        *header[target] = value;
    } else {
        // A phrase field, stored as "フレーズ保存" would store it: the store's own check first.
        if (target == 5) {
            sample.phrase.name = value;
        } else {
            sample.melody.setField(1, static_cast<kavrel::Field>(target - 5), value);  // 1 to 6
        }
        const bool storeRefused = kavrel::phraseRefusal(sample.melody, sample.phrase).has_value();
        require(storeRefused == (lineProblem || value == kavrel::keyword::kEnd ||
                                 (target == 5 && kavrel::isKeyword(value))));
        if (storeRefused) {
            return;
        }
        sample.storePhrase();
    }

    // The writer refuses exactly what cannot stand on a line, before anything is written.
    const auto refusal = kavrel::phraseFileRefusal(sample.work);
    require(refusal.has_value() == lineProblem);
    if (refusal) {
        try {
            kavrel::writePhraseFile(sample.work, "/nonexistent-kavrel-fuzz/x-kvrl.txt");
            require(false);
        } catch (const kavrel::FileError& e) {
            require(std::string_view(e.what()).find(*refusal) != std::string_view::npos);
        }
        return;
    }

    // Accepted: it reads back whole, and as the same value unless characters were reported
    // changed.
    std::vector<kavrel::CharacterChange> changes;
    const std::string bytes = kavrel::phraseFileBytes(sample.work, &changes);
    const kavrel::PhraseFileContent back = kavrel::parsePhraseFile(kavrel::decodeFileText(bytes));
    require(!back.fault);
    require(back.phrases.size() == static_cast<std::size_t>(sample.work.phrases.size()));
    if (!changes.empty()) {
        return;
    }
    if (target < 5) {
        const kavrel::PhraseFileSettings& s = *back.settings;
        const std::string* read[] = {&*back.title, &s.tempo, &s.quarterNoteMs, &s.minimumInterval,
                                     &s.resolution};
        require(*read[target] == value);
    } else {
        require(back.phrases.back() == sample.work.phrases.at(sample.work.phrases.size() - 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkReader(bytes);
    checkWriter(bytes);
    return 0;
}
