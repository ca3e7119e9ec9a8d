#pragma once

#include <cstdint>
#include <string>

#include "../model/Workspace.h"

namespace kavrel {

// The suffix every phrase file name ends in, after the title.
inline constexpr const char* kPhraseFileSuffix = "-kvrl.txt";

// Where the first character that does not belong in a file name stands in `text` (from 1, in
// UTF-16 units), or 0 when there is none. The characters are looked for in a fixed order, and
// the first of them found decides, not the leftmost.
int64_t refusedFileNamePosition(const std::string& text);

// The title check of the files named after the work: empty, a character that does not belong
// in a file name (its position told in UTF-16 units), a line break. Shows why and returns
// false when the title cannot name a file.
bool titleNamesAFile(Workspace& ws);

// "ファイル保存": after its questions and the title check, writes the phrase file to the file
// path, the title and "-kvrl.txt" joined as typed, and clears the unsaved flag. A failed
// write throws FileError and changes nothing.
void saveFileCommand(Workspace& ws);

// The first item dropped on the window: a folder becomes the file path (with "/" appended);
// a phrase file replaces the phrase book, the title and the work settings.
void openDroppedItem(Workspace& ws, const std::string& path);

}  // namespace kavrel
