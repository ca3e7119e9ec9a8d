#pragma once

#include <string_view>
#include <vector>

#include "../model/MelodyList.h"

namespace kavrel {

// One flag per row of the list: the row's interval is a likely double tap. Only note rows of
// a melody capture that have no length yet are judged, and only while a tempo is known
// (`quarterNoteMs`, the tapped quarter note as text). Unreadable numbers judge nothing: the list
// shows them as they are.
std::vector<bool> likelyDoubleTapRows(const MelodyList& melody, std::string_view quarterNoteMs);

}  // namespace kavrel
