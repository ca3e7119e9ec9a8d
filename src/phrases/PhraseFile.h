#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "../model/PhraseFileLimits.h"
#include "../model/Work.h"
#include "TextCodec.h"

namespace kavrel {

inline constexpr std::size_t kMaxPhraseFileBytes = kPhraseFileLimits.bytes;
inline constexpr std::size_t kMaxPhraseFileLines = kPhraseFileLimits.lines;

// Malformed phrase file content; the message names the line and the phrase.
class PhraseFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The six work settings after "SETTING", as the window takes them.
struct PhraseFileSettings {
    std::string tempo;
    std::string quarterNoteMs;
    int minimumResolution = 0;
    std::string minimumInterval;
    std::string resolution;
    int timeSignature = 1;
};

// Where and why reading a phrase file stopped.
struct PhraseFileFault {
    std::size_t line = 0;    // from 1; the last line when the file ended too early
    int phrase = 0;          // the phrase being read, from 1; 0 in the title and settings
    std::string phraseName;  // its name once it was read (as an excerpt)
    std::string reason;
};

// "35行目(フレーズ2「b」): reason", "3行目(タイトルと設定): reason".
std::string describeFault(const PhraseFileFault& fault);

// What a phrase file holds, read apart from any open work.
struct PhraseFileContent {
    std::optional<std::string> title;
    std::optional<PhraseFileSettings> settings;  // all six values, or none
    std::vector<Phrase> phrases;                 // every phrase read whole before any fault
    std::optional<PhraseFileFault> fault;        // none when the whole file was read
    // Lines (from 1) holding U+FFFD: bytes that could not be decoded, which a save writes as
    // "?".
    std::vector<std::size_t> undecodedLines;
};

// Reads a phrase file's text whose first line is "#START". Never changes a work and never
// throws for malformed content: reading stops at the first fault, which it records. Every
// value line is checked (lineValueProblem); the minimum notes and the two item indexes of the
// settings must be whole numbers.
// `done` hears how far it has come after each phrase.
PhraseFileContent parsePhraseFile(std::string_view text, const FractionDone& done = {});

// Puts what was read in place of the work's phrases, its title and its work settings; a title
// or settings the file did not hold keep the work's values. An item index out of range selects
// what the window's control would. The phrases are moved, not copied: a large work holds
// megabytes of lines.
void applyPhraseFile(Work& work, PhraseFileContent content);

// parsePhraseFile and applyPhraseFile for a whole file: when reading stops at a fault it
// throws PhraseFileError (describeFault's message) and the work stays as it was.
void readPhraseFile(Work& work, std::string_view text);

// Why the work cannot be written to a phrase file, or nothing when it can: the first field
// (title, work settings, a phrase's name or any of its lines) that cannot stand on a line,
// named in the message, or a phrase name that is a keyword.
std::optional<std::string> phraseFileRefusal(const Work& work);

// The phrase file of the work as text, every line followed by CR LF: "#START",
// "TITLE" and the title, "SETTING" and the six work settings, "DATA" and the phrase lines of
// every phrase in order, "#END".
std::string phraseFileText(const Work& work);

// The phrase file as it goes to disk: the text above in CP932, no byte-order mark. When
// `changes` is given it receives the characters that do not read back the same (encodeCp932).
std::string phraseFileBytes(const Work& work, std::vector<CharacterChange>* changes = nullptr,
                            const FractionDone& done = {});

// Why a phrase file of `bytes` bytes and `lines` lines is beyond `limits` ("ファイルが大きすぎます
// (… バイトまで)", "行数が多すぎます(…行まで)"), or nothing. The reader and the save both ask it.
std::optional<std::string> phraseFileSizeProblem(std::size_t bytes, std::size_t lines,
                                                 const PhraseFileLimits& limits);

// The number of lines phraseFileText writes for the work.
std::size_t phraseFileLineCount(const Work& work);

// Why the phrase file `bytes` (phraseFileBytes of the work) cannot be saved: beyond the limits
// the reader keeps to, so it could not be opened again. The message names the limit.
std::optional<std::string> phraseFileSaveRefusal(const Work& work, std::string_view bytes,
                                                 const PhraseFileLimits& limits);

// Writes the phrase file of the work to `path` (writeFileAtomically). A work that
// phraseFileRefusal or phraseFileSaveRefusal refuses throws FileError before anything is
// written; a failed write throws FileError and leaves an existing file whole.
void writePhraseFile(const Work& work, const std::string& path,
                     const PhraseFileLimits& limits = kPhraseFileLimits);

// The text of a file, decoded by its byte-order mark (CP932 without one). Throws FileError
// when the file cannot be read or is beyond the limits.
std::string readFileText(const std::string& path,
                         const PhraseFileLimits& limits = kPhraseFileLimits,
                         const FractionDone& done = {});

// The same for bytes already read (standard input): `name` stands for the file in messages.
std::string decodePhraseFileBytes(std::string_view bytes, const std::string& name,
                                  const PhraseFileLimits& limits = kPhraseFileLimits,
                                  const FractionDone& done = {});

// True when the two works write the same phrase file: the same book (by its revision) and the
// same values in the file's header. A save that ends after the work changed leaves it unsaved.
bool writesSameFile(const Work& a, const Work& b);

// True when the text's first line is exactly "#START".
bool startsPhraseFile(std::string_view text);

}  // namespace kavrel
