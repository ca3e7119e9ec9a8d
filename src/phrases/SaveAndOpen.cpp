#include "SaveAndOpen.h"

#include <unistd.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "../editing/TimeSignature.h"
#include "../model/DecimalText.h"
#include "../model/RegularFile.h"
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

namespace {

// What the save's jobs hand on: the work as it was when the save began and its file.
struct SaveRun {
    Work work;
    PhraseFileLimits limits;
    std::string path;
    std::optional<std::string> refusal;      // a field that cannot stand on a line
    std::optional<std::string> sizeRefusal;  // a file the reader would not open
    std::vector<CharacterChange> changes;
    std::string bytes;
};

// Shares of the save's progress: the field check, the text, the encoding, the writing.
constexpr double kCheckedShare = 0.15;
constexpr double kTextShare = 0.3;
constexpr double kEncodedShare = 0.9;

// After the checks and the encoding: the refusals, the question of what the save would lose,
// then the writing.
void writeCheckedFile(Workspace& ws, FileJobs& jobs, const std::shared_ptr<SaveRun>& run) {
    if (run->refusal) {
        ws.dialogs.showMessage("ファイル保存できません\n" + *run->refusal +
                               "\n修正してから保存してください");
        return;
    }
    if (run->sizeRefusal) {
        ws.dialogs.showMessage("ファイル保存できません\n" + *run->sizeRefusal);
        return;
    }
    const std::string& path = run->path;
    const IncompleteSource& source = ws.file.openedFrom;
    const bool overSource = !source.path.empty() && canonicalFilePath(path) == source.path;
    // One question for whatever the save would lose; No writes nothing.
    std::string loss;
    if (overSource) {
        loss += overSourceText(source, path);
    }
    if (!run->changes.empty()) {
        loss += changedCharactersText(run->changes);
    }
    if (!loss.empty() &&
        !ws.dialogs.askYesNo(loss + (overSource ? "上書き保存しますか？" : "保存しますか？"),
                             UserDialogs::Default::No)) {
        return;
    }
    jobs.run(
        FileTask::Save,
        [run](const FractionDone& done) {
            done(kEncodedShare);
            writeFileAtomically(run->path, run->bytes);
            done(1);
        },
        [&ws, run, overSource] {
            if (writesSameFile(ws.work, run->work)) {
                ws.file.unsaved = false;
            }
            if (overSource) {
                ws.file.openedFrom = {};  // the file now holds what the work held
            }
            ws.dialogs.showMessage("保存しました\n" + run->path);
        });
}

}  // namespace

void saveFileCommand(Workspace& ws, FileJobs& jobs) {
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
    // A copy of the work costs a pointer a phrase: the phrases are shared, never changed.
    auto run = std::make_shared<SaveRun>();
    run->work = ws.work;
    run->limits = ws.file.limits;
    run->path = ws.work.settings.filePath + ws.work.settings.title + kPhraseFileSuffix;
    jobs.run(
        FileTask::Save,
        [run](const FractionDone& done) {
            run->refusal = phraseFileRefusal(run->work);
            if (run->refusal) {
                return;
            }
            done(kCheckedShare);
            run->bytes = phraseFileBytes(run->work, &run->changes, [&](double share) {
                done(kTextShare + share * (kEncodedShare - kTextShare));
            });
            run->sizeRefusal = phraseFileSaveRefusal(run->work, run->bytes, run->limits);
        },
        [&ws, &jobs, run] { writeCheckedFile(ws, jobs, run); });
}

void applyOpenedFile(Workspace& ws, PhraseFileContent content) {
    const auto signatureBefore = ws.work.settings.timeSignature;
    ws.view.selectedPhrase = -1;
    applyPhraseFile(ws.work, std::move(content));
    if (ws.work.settings.timeSignature != signatureBefore) {
        showTimeSignature(ws.view.barRoll, ws.work.settings.timeSignature);
    }
}

namespace {

// After the file was read apart from the work: the question a fault asks, then the work's
// change.
void applyReadFile(Workspace& ws, const std::string& path, PhraseFileContent content) {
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

// Shares of the open's progress: reading and decoding, then parsing.
constexpr double kDecodedShare = 0.5;

}  // namespace

void openDroppedItem(Workspace& ws, const std::string& path, FileJobs& jobs) {
    if (isFolder(path)) {
        ws.work.settings.filePath = endsWith(path, "/") ? path : path + "/";
        return;
    }
    if (!endsWith(path, kPhraseFileSuffix)) {
        ws.dialogs.showMessage("Kavrelのファイルではないかもしれません");
        return;
    }
    openPhraseFile(ws, path, jobs);
}

bool holdsWork(const std::string& path) {
    if (endsWith(path, kPhraseFileSuffix)) {
        return true;
    }
    RegularFile file = RegularFile::open(path);
    if (!file.isOpen()) {
        return false;
    }
    // "#START" and its line break, in any of the line ends and the byte-order marks the reader
    // takes: UTF-8's, and UTF-16's, whose ASCII is every other byte.
    constexpr std::size_t kHeadBytes = 20;
    char bytes[kHeadBytes] = {};
    const ssize_t got = ::read(file.fd(), bytes, kHeadBytes);
    std::string_view head(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        std::string ascii;
        for (std::size_t at = head[0] == '\xFF' ? 2 : 3; at < head.size(); at += 2) {
            ascii += head[at];
        }
        return startsPhraseFile(ascii);
    }
    return startsPhraseFile(head);
}

void openPhraseFile(Workspace& ws, const std::string& path, FileJobs& jobs) {
    // Read apart from the open work, which changes only when the user takes what was read.
    struct Read {
        bool startsRight = false;
        PhraseFileContent content;
    };
    auto read = std::make_shared<Read>();
    jobs.run(
        FileTask::Open,
        [read, path, limits = ws.file.limits](const FractionDone& done) {
            const std::string text =
                readFileText(path, limits, [&](double share) { done(share * kDecodedShare); });
            read->startsRight = startsPhraseFile(text);
            if (read->startsRight) {
                read->content = parsePhraseFile(
                    text, [&](double share) { done(kDecodedShare + share * (1 - kDecodedShare)); });
            }
            done(1);
        },
        [&ws, read, path] {
            if (!read->startsRight) {
                ws.dialogs.showMessage("ファイルが壊れているかもしれません(#STARTがない)");
                return;
            }
            applyReadFile(ws, path, std::move(read->content));
        });
}

}  // namespace kavrel
