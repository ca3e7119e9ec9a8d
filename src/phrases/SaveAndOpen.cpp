#include "SaveAndOpen.h"

#include <string_view>

#include "../model/DecimalText.h"
#include "FileAccess.h"
#include "Keywords.h"
#include "PhraseFile.h"

namespace kavrel {

namespace {

// Characters a title may not hold, in the order they are looked for.
constexpr std::string_view kRefusedTitleCharacters = "\\/:*?\"<>|;,";

// Number of UTF-16 code units that the UTF-8 text `utf8` takes.
int64_t utf16Length(std::string_view utf8) {
    int64_t units = 0;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;  // a four-byte character needs a surrogate pair
        }
    }
    return units;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

// The position (from 1, in UTF-16 units) reported for the title, or 0 when it passes. The
// first character of the refused list that occurs decides, not the leftmost one.
int64_t refusedFileNamePosition(const std::string& title) {
    for (char refused : kRefusedTitleCharacters) {
        const std::size_t at = title.find(refused);
        if (at != std::string::npos) {
            return utf16Length(std::string_view(title).substr(0, at)) + 1;
        }
    }
    return 0;
}

bool titleNamesAFile(Workspace& ws) {
    const std::string& title = ws.form.title;
    if (title.empty()) {
        ws.dialogs.showMessage("タイトルを入れてください");
        return false;
    }
    if (const int64_t position = refusedFileNamePosition(title); position > 0) {
        ws.dialogs.showMessage(
            "タイトルの" + toText(position) +
            "文字目に、ファイル名に使えない(使わない方がいい)文字が使われています\n"
            "タイトルを修正してください");
        return false;
    }
    if (title.find_first_of("\r\n") != std::string::npos) {
        ws.dialogs.showMessage("タイトルに改行は使えません\nタイトルを修正してください");
        return false;
    }
    return true;
}

void saveFileCommand(Workspace& ws) {
    if (ws.state.changed &&
        !ws.dialogs.askYesNo("フレーズが変更されたままです。ファイル保存を進めていいですか？",
                             UserDialogs::Default::No)) {
        return;
    }
    if (ws.phrases.empty() && !ws.dialogs.askYesNo("保存フレーズがありません。保存していいですか？",
                                                   UserDialogs::Default::No)) {
        return;
    }
    if (!titleNamesAFile(ws)) {
        return;
    }
    writePhraseFile(ws, ws.form.filePath + ws.form.title + kPhraseFileSuffix);
    ws.state.unsaved = false;
    ws.dialogs.showMessage("保存しました");
}

void openDroppedItem(Workspace& ws, const std::string& path) {
    if (isFolder(path)) {
        ws.form.filePath = endsWith(path, "/") ? path : path + "/";
        return;
    }
    if (!endsWith(path, kPhraseFileSuffix)) {
        ws.dialogs.showMessage("Kavrelのファイルではないかもしれません");
        return;
    }
    const std::string text = readFileText(path);
    if (!startsPhraseFile(text)) {
        ws.dialogs.showMessage("ファイルが壊れているかもしれません(#STARTがない)");
        return;
    }
    readPhraseFile(ws, text);
}

}  // namespace kavrel
