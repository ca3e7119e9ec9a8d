/*
 * Flattens a melody and its phrase settings into a list of lines and rebuilds both from such a
 * list. The list holds no counts and no escapes: after the keyword sections a value is known only
 * by its position, so writer and reader must keep the same section order and field order. The
 * refusal check covers the same values the writer emits and reports the first that would upset
 * this layout.
 */
#include "PhraseLines.h"

#include "../editing/PitchNames.h"
#include "../model/DecimalText.h"
#include "ControlItems.h"
#include "Keywords.h"
#include "LineValues.h"

namespace kavrel {

namespace {

constexpr int kAccidentalCount = 2;

bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The list's column captions, for messages.
const char* const kFieldNames[kFieldCount] = {"タイミング", "間隔", "補正値",    "音符長",
                                              "オクターブ", "音階", "ノート番号"};

}  // namespace

TextLines phraseLinesOf(const MelodyList& melody, const PhraseSettings& phrase) {
    TextLines lines;
    const auto rows = static_cast<std::size_t>(melody.size());
    // Room for the 12 fixed lines (2 + 2 + 5 + 2 for the sections, 1 for the end) and seven per
    // row; the start row uses just one of its seven.
    lines.reserve(12 + 7 * rows, 64 + 24 * rows);
    lines.push_back(keyword::kMinimumNote);
    lines.push_back(toText(noteValueItem(phrase.minimumNote)));
    lines.push_back(keyword::kName);
    lines.push_back(phrase.name);
    lines.push_back(keyword::kRest);
    for (bool checked : phrase.leadInBoxes) {
        lines.push_back(checked ? "1" : "0");
    }
    lines.push_back(keyword::kAccidentals);
    lines.push_back(toText(phrase.accidentals));
    if (!melody.empty()) {
        lines.push_back(melody.field(0, Field::Timing));
    }
    for (int i = 1; i < melody.size(); ++i) {
        for (const std::string& field : melody.row(i).fields) {
            lines.push_back(field);
        }
    }
    lines.push_back(keyword::kEnd);
    return lines;
}

std::optional<std::string> phraseRefusal(const MelodyList& melody, const PhraseSettings& phrase) {
    const std::string& name = phrase.name;
    if (isKeyword(name)) {
        return "フレーズ名に「" + name + "」は使えません(ファイルのキーワードです)";
    }
    if (hasLineBreak(name)) {
        return std::string("フレーズ名に改行は使えません");
    }
    if (auto problem = lineValueProblem(name, "フレーズ名")) {
        return problem;
    }
    for (int i = 0; i < melody.size(); ++i) {
        const auto& fields = melody.row(i).fields;
        const std::size_t stored = i == 0 ? 1 : fields.size();  // the start row keeps its timing
        for (std::size_t f = 0; f < stored; ++f) {
            // The reader stops at the first line equal to the end keyword, so a field with that
            // text would cut off the rest of the melody.
            if (fields[f] == keyword::kEnd || hasLineBreak(fields[f])) {
                return toText(i) + "行目に「END」または改行を含む値があるため保存できません";
            }
            if (auto problem = lineValueProblem(fields[f], toText(i) + "行目の" + kFieldNames[f])) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

void applyPhraseLines(MelodyList& melody, PhraseSettings& phrase, const TextLines& lines) {
    std::size_t r = 0;
    auto at = [&](std::size_t index) {
        return index < lines.size() ? lines[index] : std::string_view();
    };
    auto section = [&](std::string_view key, std::size_t values) {
        // A section needs its keyword in place and all its values before the lines run out.
        return at(r) == key && r + values < lines.size();
    };

    // Each section is optional: when its keyword is not at r, r stays and the next keyword is
    // tried on the same line. This number is converted before anything is assigned, so a throw
    // leaves melody and settings untouched.
    if (section(keyword::kMinimumNote, 1)) {
        phrase.minimumNote = noteValueAt(toInt(at(r + 1)));
        r += 2;
    }
    if (section(keyword::kName, 1)) {
        phrase.name = std::string(at(r + 1));
        r += 2;
    }
    if (section(keyword::kRest, 4)) {
        for (std::size_t box = 0; box < phrase.leadInBoxes.size(); ++box) {
            const std::string_view flag = at(r + 1 + box);
            // Any other text keeps the box as it was, yet r still moves past all four flags.
            if (flag == "0" || flag == "1") {
                phrase.leadInBoxes[box] = flag == "1";
            }
        }
        r += 5;
    }
    if (section(keyword::kAccidentals, 1)) {
        const std::string_view flag = at(r + 1);
        const int item = flag == "0" ? 0 : flag == "1" ? 1 : phrase.accidentals;
        if (item != phrase.accidentals) {
            phrase.accidentals = radioGroupItem(item, kAccidentalCount);
            renameNoteRows(melody, prefersFlats(phrase.accidentals));
        }
        r += 2;
    }

    std::vector<MelodyRow> rows;
    std::size_t field = 0;
    for (; r < lines.size() && lines[r] != keyword::kEnd; ++r) {
        if (rows.empty()) {
            rows.emplace_back();
            rows.back()[Field::Timing] = lines[r];
            // Marks the start row as full, so the next line opens a note row. With 11 lines before
            // the end, 1 goes to the start row, 7 to the first note row and 3 to a second, whose
            // last four fields stay empty.
            field = kFieldCount;
            continue;
        }
        if (field == kFieldCount) {
            rows.emplace_back();
            field = 0;
        }
        rows.back().fields[field++] = lines[r];
    }
    melody.replaceAll(std::move(rows));
}

}  // namespace kavrel
