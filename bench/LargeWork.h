/*
 * Builds synthetic phrases as flat lists of text lines, a fixed head, seven fields per note row
 * and a closing END, computed from the number alone so that repeated runs get identical data.
 */
#pragma once

#include <string>
#include <vector>

#include "model/DecimalText.h"
#include "model/PhraseBook.h"

namespace kavrel::bench {

// A phrase of a start row and 169 note rows, as a captured and analysed melody holds them:
// 1,195 phrase lines.
inline Phrase makePhrase(int number) {
    const std::string name = "フレーズ" + toText(number);
    std::vector<std::string> lines = {"MINIMUMONPU", "0", "BIKOU", name,     "REST", "0",
                                      "0",           "1", "0",     "HAN-ON", "1"};
    int64_t tick = 5230015 + number * 100000;
    lines.push_back(toText(tick));
    const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int row = 1; row < 170; ++row) {
        // The remainder keeps intervals within 120 to 519, so ticks strictly rise from row to row.
        const int interval = 120 + (row * 37) % 400;
        const int note = 48 + (row * 7 + number) % 36;
        tick += interval;
        // For number 1, row 1: interval 157 gives tick 5330172, then 125, rounded to 1 hundred;
        // note 56 gives octave 3, G#.
        for (const std::string& field :
             {toText(tick), toText(interval), toText(interval * 100 / 125),
              toText((interval * 100 / 125 + 50) / 100), toText(note / 12 - 1),
              std::string(names[note % 12]), toText(note)}) {
            lines.push_back(field);
        }
    }
    lines.emplace_back("END");
    Phrase phrase{name, {}};
    for (const std::string& line : lines) {
        phrase.lines.push_back(line);
    }
    return phrase;
}

}  // namespace kavrel::bench
