#include "SaveAndOpen.h"

#include <string_view>
#include <utility>
#include <vector>

#include "../editing/TimeSignature.h"
#include "../model/DecimalText.h"
#include "FileAccess.h"
#include "Keywords.h"
#include "PhraseFile.h"
#include "TextCodec.h"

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

constexpr std::size_t kListedAtMost = 10;

constexpr const char* kPartlyOpenedNote =
    "開いた作品は未保存になり、このファイルに上書き保存する前に確認します";

// "3, 17行目" or "3, 5, …行目ほか(全120行)".
std::string lineList(const std::vector<std::size_t>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < kListedAtMost; ++i) {
        text += (i == 0 ? "" : ", ") + toText(static_cast<int64_t>(lines[i]));
    }
    text += "行目";
    if (lines.size() > kListedAtMost) {
        text += "ほか";
    }
    return text;
}

// What a save is about to change: the characters that do not read back the same, most
// written as "?".
std::string changedCharactersText(const std::vector<CharacterChange>& changes) {
    std::string list;
    for (std::size_t i = 0; i < changes.size() && i < kListedAtMost * 2; ++i) {
        list += (i == 0 ? "" : " ") + changes[i].from + "→" + changes[i].to;
    }
    if (changes.size() > kListedAtMost * 2) {
        list += " ほか" + toText(static_cast<int64_t>(changes.size() - kListedAtMost * 2)) + "文字";
    }
    return "次の文字はShift-JIS(CP932)"
           "でそのまま書けないため、ファイルでは矢印の右の文字になります\n" +
           list + "\n";
}

// ... and what the file a work was opened from in part holds beyond the work.
std::string overSourceText(const IncompleteSource& source, const std::string& path) {
    std::string text = "この作品はファイル「" + path + "」から";
    if (source.partly) {
        text +=
            "途中までのフレーズだけを開いたものです\n"
            "上書き保存すると、開かなかったフレーズはファイルから失われます\n";
    }
    if (source.partly && source.undecoded) {
        text += "また、";
    }
    if (source.undecoded) {
        text +=
            "読めない文字を「\xEF\xBF\xBD」に置き換えて開いたものです\n"
            "上書き保存すると、それらの文字は「?」になります\n";
    }
    return text;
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
    const std::string& title = ws.work.settings.title;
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
    if (ws.changed &&
        !ws.dialogs.askYesNo("フレーズが変更されたままです。ファイル保存を進めていいですか？",
                             UserDialogs::Default::No)) {
        return;
    }
    if (ws.work.phrases.empty() &&
        !ws.dialogs.askYesNo("保存フレーズがありません。保存していいですか？",
                             UserDialogs::Default::No)) {
        return;
    }
    if (!titleNamesAFile(ws)) {
        return;
    }
    if (auto refusal = phraseFileRefusal(ws.work)) {
        ws.dialogs.showMessage("ファイル保存できません\n" + *refusal +
                               "\n修正してから保存してください");
        return;
    }
    const std::string path = ws.work.settings.filePath + ws.work.settings.title + kPhraseFileSuffix;
    std::vector<CharacterChange> changes;
    const std::string bytes = phraseFileBytes(ws.work, &changes);
    if (auto refusal = phraseFileSaveRefusal(ws.work, bytes, ws.file.limits)) {
        ws.dialogs.showMessage("ファイル保存できません\n" + *refusal);
        return;
    }
    const IncompleteSource& source = ws.file.openedFrom;
    const bool overSource = !source.path.empty() && canonicalFilePath(path) == source.path;
    // One question for whatever the save would lose; No writes nothing.
    std::string loss;
    if (overSource) {
        loss += overSourceText(source, path);
    }
    if (!changes.empty()) {
        loss += changedCharactersText(changes);
    }
    if (!loss.empty() &&
        !ws.dialogs.askYesNo(loss + (overSource ? "上書き保存しますか？" : "保存しますか？"),
                             UserDialogs::Default::No)) {
        return;
    }
    writeFileAtomically(path, bytes);
    ws.file.unsaved = false;
    if (overSource) {
        ws.file.openedFrom = {};  // the file now holds what the work holds
    }
    ws.dialogs.showMessage("保存しました\n" + path);
}

void applyOpenedFile(Workspace& ws, PhraseFileContent content) {
    const auto signatureBefore = ws.work.settings.timeSignature;
    ws.view.selectedPhrase = -1;
    applyPhraseFile(ws.work, std::move(content));
    if (ws.work.settings.timeSignature != signatureBefore) {
        showTimeSignature(ws.view.barRoll, ws.work.settings.timeSignature);
    }
}

void openDroppedItem(Workspace& ws, const std::string& path) {
    if (isFolder(path)) {
        ws.work.settings.filePath = endsWith(path, "/") ? path : path + "/";
        return;
    }
    if (!endsWith(path, kPhraseFileSuffix)) {
        ws.dialogs.showMessage("Kavrelのファイルではないかもしれません");
        return;
    }
    const std::string text = readFileText(path, ws.file.limits);
    if (!startsPhraseFile(text)) {
        ws.dialogs.showMessage("ファイルが壊れているかもしれません(#STARTがない)");
        return;
    }
    // Read apart from the open work, which changes only when the user takes what was read.
    PhraseFileContent content = parsePhraseFile(text);
    std::vector<std::size_t> undecoded = content.undecodedLines;
    if (content.fault) {
        const PhraseFileFault& fault = *content.fault;
        const std::string what =
            "ファイル「" + path + "」を最後まで読めませんでした\n" + describeFault(fault);
        if (content.phrases.empty()) {
            ws.dialogs.showError(what);
            return;
        }
        const std::string count = toText(static_cast<int64_t>(content.phrases.size()));
        const std::string question = what + "\n\nその前までに読めたフレーズ(" + count +
                                     "個)を開きますか？\n" + kPartlyOpenedNote;
        if (!ws.dialogs.askYesNo(question, UserDialogs::Default::No)) {
            return;
        }
        std::erase_if(undecoded, [&](std::size_t line) { return line >= fault.line; });
    }
    const bool partly = content.fault.has_value();
    applyOpenedFile(ws, std::move(content));
    if (partly || !undecoded.empty()) {
        std::string canonical = canonicalFilePath(path);
        ws.file.openedFrom = {canonical.empty() ? path : canonical, partly, !undecoded.empty()};
        ws.file.unsaved = true;
    } else {
        ws.file.openedFrom = {};
    }
    if (!undecoded.empty()) {
        ws.dialogs.showMessage("ファイル「" + path + "」の" + lineList(undecoded) +
                               "に、読めない文字がありました\n"
                               "「\xEF\xBF\xBD」に置き換えて開きました。"
                               "保存すると、それらの文字は「?」になります");
    }
}

}  // namespace kavrel
