#pragma once

#include <string>

#include "../model/Workspace.h"

namespace kavrel {

// The suffix every phrase file name ends in, after the title.
inline constexpr const char* kPhraseFileSuffix = "-kvrl.txt";

// "ファイル保存": after its questions and the title check, writes the phrase file to the file
// path, the title and "-kvrl.txt" joined as typed, and clears the unsaved flag. A failed
// write throws FileError and changes nothing.
void saveFileCommand(Workspace& ws);

// The first item dropped on the window: a folder becomes the file path (with "/" appended);
// a phrase file replaces the phrase book, the title and the work settings.
void openDroppedItem(Workspace& ws, const std::string& path);

}  // namespace kavrel
