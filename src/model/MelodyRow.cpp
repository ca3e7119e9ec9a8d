#include "MelodyRow.h"

#include "DecimalText.h"

namespace kavrel {

MelodyRow MelodyRow::enteredNote(int lengthInSixteenths) {
    return MelodyRow{{"0", "0", "0", toText(lengthInSixteenths), "4", "C", "60"}};
}

MelodyRow MelodyRow::startRow() {
    return MelodyRow{{"0", "", "", "", "", "", ""}};
}

}  // namespace kavrel
