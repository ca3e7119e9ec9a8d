#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "../model/Workspace.h"

namespace kavrel {

// Limits on a phrase file that is opened: a work of a thousand long phrases is about 6 MB
// and 1.2 million lines, so these leave room while keeping memory use bounded.
inline constexpr std::size_t kMaxPhraseFileBytes = 64u << 20;
inline constexpr std::size_t kMaxPhraseFileLines = 8'000'000;

// The phrase file of the current work as text, every line followed by CR LF: "#START",
// "TITLE" and the title, "SETTING" and the six work settings, "DATA" and the phrase lines of
// every phrase in order, "#END".
std::string phraseFileText(const Workspace& ws);

// The phrase file as it goes to disk: the text above in CP932, no byte-order mark.
std::string phraseFileBytes(const Workspace& ws);

// Writes the phrase file of the current work to `path`, replacing any file there. On failure
// throws FileError and leaves an existing file whole.
void writePhraseFile(const Workspace& ws, const std::string& path);

// The text of a file, decoded by its byte-order mark (CP932 without one). Throws FileError
// when the file cannot be read or is beyond the limits above.
std::string readFileText(const std::string& path);

// True when the text's first line is exactly "#START".
bool startsPhraseFile(std::string_view text);

// Reads a phrase file's text whose first line is "#START": empties the phrase book (with no
// entry selected), sets the title and the work settings from the header lines present and
// appends every complete phrase block. Malformed input ends reading with an exception
// carrying a clear message; the phrases completed before it stay.
void readPhraseFile(Workspace& ws, std::string_view text);

}  // namespace kavrel
