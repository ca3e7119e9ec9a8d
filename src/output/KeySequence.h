#pragma once

#include <string_view>
#include <vector>

#include "../model/MelodyList.h"
#include "../model/Ticks.h"

namespace kavrel {

// The virtual-key codes that type the melody into the sequencer, built in full before the
// first key goes out. The first note row first types its start position two fields to the
// left of the note field (Left Left, start bar, ':', lead-in rest in ticks, Right Right);
// then every note row types its note number, its length in ticks one field to the right and
// again one field to the left of the note field, and moves down to the next entry:
//   N Right L*120 Left Left L*120 Right Down
// A rest types nothing: the note after it types its start position first, as the first note
// types the lead-in rest (start bar, ':', the ticks from the start bar's beginning to the
// note), so it lands after the rest. Numbers go out as their decimal digits. A start bar, length or
// note number that is not a whole number throws ConversionError; a negative one, which has no keys,
// throws too.
std::vector<int> buildKeySequence(const MelodyList& melody, std::string_view startBar,
                                  int leadInRest);

}  // namespace kavrel
