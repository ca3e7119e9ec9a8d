#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "../form/Workspace.h"
#include "PhraseFile.h"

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

// What a file command is doing while its slow part runs.
enum class FileTask { Save, Open };

// How the file commands run their slow part: `work` away from the window thread, telling how
// far it came; then `then` on the window thread, within the form's boundary. An error that
// `work` throws is shown as the command's own error would be, and `then` does not run.
// `work` sees only what it captured: never the workspace.
class FileJobs {
  public:
    virtual ~FileJobs() = default;
    virtual void run(FileTask task, std::function<void(const FractionDone&)> work,
                     std::function<void()> then) = 0;
};

// "ファイル保存": after its questions and the title check, writes the phrase file to the file
// path, the title and "-kvrl.txt" joined as typed, clears the unsaved flag and shows the path
// it wrote. Before anything is written: a field that cannot stand on a line is refused with
// its name, and a file beyond the limits the reader keeps to with the limit; characters CP932
// cannot hold are listed and the user asked (No writes nothing); a save over the file a work
// was opened from in part asks too. A failed write (a read-only file, a target that is not a
// regular file, ...) throws FileError and changes nothing. The checks, the encoding and the
// writing run as jobs on a copy of the work taken at the start: a work changed meanwhile stays
// unsaved.
void saveFileCommand(Workspace& ws, FileJobs& jobs);

// Puts a phrase file's content in place of the open work (applyPhraseFile), with no phrase
// selected; the bar roll follows a time signature the file changed.
void applyOpenedFile(Workspace& ws, PhraseFileContent content);

// The first item dropped on the window: a folder becomes the file path (with "/" appended);
// a phrase file replaces the phrase book, the title and the work settings. The file is read
// apart from the open work: a file that cannot be read whole names the file, the line and the
// phrase, and asks whether to open the phrases read before the fault (No changes nothing).
// A work opened in part, or with bytes that could not be decoded (the lines are told), is
// marked unsaved and remembered, so that a save over its file asks first. Reading, decoding
// and parsing run as a job; the questions and the work's change follow on the window thread.
void openDroppedItem(Workspace& ws, const std::string& path, FileJobs& jobs);

// True when the file at `path` is a work to open rather than a song: its name ends in
// "-kvrl.txt", or its first line is the phrase file's "#START" whatever its name. Only a regular
// file's first bytes are read; anything else (missing, a folder, a FIFO) is no work.
bool holdsWork(const std::string& path);

// Opens the phrase file at `path` as a dropped one does, whatever its name.
void openPhraseFile(Workspace& ws, const std::string& path, FileJobs& jobs);

}  // namespace kavrel
