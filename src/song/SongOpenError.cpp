/*
 * Builds the Japanese messages a user reads when a song cannot be opened or ends early. The cause
 * picks the sentence around the quoted file name; some causes add the detail in brackets, and the
 * two about size read amount and limit, as seconds for a song too long and as bytes for one too
 * big.
 */
#include "song/SongOpenError.h"

#include <filesystem>

#include "song/SongTimeText.h"

namespace kavrel {
namespace {

// Leaves out a part that is zero: 120 gives 2分, 125 gives 2分5秒 and 45 gives 45秒. Zero itself still
// reads 0秒, so the text is never empty.
std::string duration(std::int64_t seconds) {
    const std::string minutes = seconds >= 60 ? std::to_string(seconds / 60) + "分" : "";
    return seconds % 60 == 0 && seconds > 0 ? minutes
                                            : minutes + std::to_string(seconds % 60) + "秒";
}

// Shows the last part of the path only, without its folders.
std::string quotedName(const std::string& path) {
    return "「" + std::filesystem::path(path).filename().string() + "」";
}

constexpr const char* kFormatsToChoose =
    "WAV、FLAC、Ogg Vorbis/Opus、MP3 のファイルを選んでください。";

// Rounds up, so that one byte over a limit of 256 MB reads 257 MB rather than the limit itself.
std::string megabytes(std::int64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

}  // namespace

std::string SongOpenError::message() const {
    const std::string name = quotedName(path);
    // Empty without a detail, so that no bare brackets appear.
    const std::string because = detail.empty() ? "" : "（" + detail + "）";
    switch (cause) {
        case Cause::Missing:
            return name + "が見つかりません。" + because;
        case Cause::Folder:
            return name + "はフォルダです。曲のファイルを選んでください。";
        case Cause::NotAFile:
            return name + "は曲のファイルではありません" + because + "。";
        case Cause::NoPermission:
            return name + "を読み取る権限がありません。";
        case Cause::ReadFailed:
            return name + "を読み込めません。" + because;
        case Cause::Empty:
            return name + "は空のファイルです。";
        case Cause::Unreadable:
            return name +
                   "を曲として読めません。音声ではないか、対応していない種類のファイルです。" +
                   kFormatsToChoose;
        case Cause::Text:
            return name +
                   "を曲として読めません。文字だけのファイル(テキスト)で、音が入っていません。" +
                   kFormatsToChoose;
        case Cause::Damaged:
            // The detail is a format's name here, so it gets a sentence of its own instead of the
            // plain brackets.
            return name + "は途中で切れているか、壊れています。" +
                   (detail.empty() ? "" : "（" + detail + "のファイルとして読めませんでした）");
        case Cause::NoSound:
            return name + "には音が入っていません。" + because;
        case Cause::BadFormat:
            return name + "の形式には対応していません。" + because;
        case Cause::TooLong:
            return name + "は長すぎます（" + duration(amount) + "）。" + duration(limit) +
                   "までの曲を開けます。";
        case Cause::TooBig:
            return name + "は大きすぎてメモリーに収まりません（" + megabytes(amount) + "、" +
                   megabytes(limit) + "まで）。";
        case Cause::OutOfMemory:
            return "メモリーが足りず、" + name + "を読み込めませんでした。";
        case Cause::ModuleMissing:
            return "曲を再生する部品を読み込めないため、" + name + "を開けません。" + because;
    }
    // Each named cause has returned by now; this answers for a value outside the enumeration, so
    // that every path returns a message.
    return name + "を開けません。";
}

std::string songCutShortMessage(const std::string& path, std::int64_t frames, int sampleRate) {
    return quotedName(path) + "は " + songFrameTimeText(frames, sampleRate) +
           " までしか読めませんでした（ファイルが途中で切れているか、壊れています）。";
}

}  // namespace kavrel
