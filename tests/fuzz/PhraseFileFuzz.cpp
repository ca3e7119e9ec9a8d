// Fuzz target for opening phrase files: any bytes are decoded, split into lines and read like a
// dropped file. Reading must end (normally or with its message) without a crash, leave every
// phrase complete, and a book that was read must come back unchanged through writing and
// reading again.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "model/Workspace.h"
#include "phrases/Keywords.h"
#include "phrases/PhraseFile.h"
#include "phrases/TextCodec.h"

namespace {

class SilentDialogs : public kavrel::UserDialogs {
  public:
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&, Default) override { return false; }
    void showError(const std::string&) override {}
};

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Reads decoded text as the window opens a file; returns false when reading stopped early.
bool open(kavrel::Workspace& ws, const std::string& text) {
    if (!kavrel::startsPhraseFile(text)) {
        return false;
    }
    try {
        kavrel::readPhraseFile(ws, text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void requireCompletePhrases(const kavrel::PhraseBook& book) {
    for (const auto& phrase : book.phrases()) {
        require(phrase.lines.size() >= 12);
        require(phrase.lines.back() == kavrel::keyword::kEnd);
        require(phrase.lines[3] == phrase.name);
        require(!kavrel::isKeyword(phrase.name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    SilentDialogs dialogs;
    kavrel::Workspace first(dialogs);
    const std::string text = kavrel::decodeFileText(bytes);
    if (!kavrel::startsPhraseFile(text)) {
        return 0;
    }
    // Splitting agrees with the reader's own walk over the lines.
    require(kavrel::splitLines(text).front() == kavrel::keyword::kStart);
    open(first, text);
    requireCompletePhrases(first.phrases);

    // What was read is written whole and reads back to the same file.
    const std::string written = kavrel::phraseFileBytes(first);
    kavrel::Workspace second(dialogs);
    require(open(second, kavrel::decodeFileText(written)));
    require(second.phrases.size() == first.phrases.size());
    require(kavrel::phraseFileBytes(second) == written);
    return 0;
}
