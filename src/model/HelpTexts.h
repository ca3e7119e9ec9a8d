#pragma once

namespace kavrel {

// Key help beside the melody list. Each line of the two focus help texts ends with a line
// break, the last one too.
inline constexpr const char* kGeneralKeysHelp =
    "キー操作\nN 新規作成(作業) ,C 新規フレーズ作成(テンポ情報を残してクリア)\n"
    "Ctrl+Z 元に戻す ,Ctrl+Y / Ctrl+Shift+Z やり直す";

// The song's keys, shown under the general keys. F-keys, so that they work in an edit box too;
// the metronome's and the loops' are Ctrl shortcuts, so that a spin box keeps its characters.
inline constexpr const char* kSongKeysHelp =
    "曲: Ctrl+O 開く F2 再生/停止 F3 頭出し F4/F6 A/B F11 ループ -/+ 速さ\n"
    "Ctrl+M メトロノーム Ctrl+0 ループを保存 Ctrl+1〜9 ループを選ぶ";

// The keys of the pitches suggested from the song, under the song's keys.
inline constexpr const char* kSuggestionKeysHelp =
    "音高の候補(青): F12 次の候補 F10 確かでない音(橙)を曲と試聴 Esc 中止";

inline constexpr const char* kBarRollKeysHelp =
    "○バーロールがアクティブなので、以下の操作ができます○\n"
    "Z / X 音符の増減(16分音符単位)\n"
    "I 挿入\n"
    "D 削除\n"
    "A 最後に音符を追加\n"
    "L バーロールのカーソルがある\n"
    "部分がリストのどこにあたるか示す\n";

inline constexpr const char* kListKeysHelp =
    "○リストがアクティブなので、以下の操作ができます○\n"
    "Ctrl 歌に合わせて押すと、リアルタイム入力ができます\n"
    "↑/↓ 行の移動,← / → 音符の増減 F5 一つ上のデータをコピー\n"
    "F7(-) / F8(+) 音階の変更(半音下げ/上げする)\n"
    "Q/W/E/R  音符の入力 2,4,8,16分音符 (+SHIFTで、付点)\n"
    "L リストのフォーカスがある部分がバーロールのどこにあたるか示す\n"
    "F→T 音符コピー コピー元/先 K リストの文字を着色する(トグル)\n"
    "I 移調(リスト全体の音符を一律、半音上げ・下げする)\n"
    "[ / ] 音符の移動(選択音符以降を一つ上へ/下へ)\n"
    "Delete 選択した行を削除(余分なタップを取り除く)\n";

}  // namespace kavrel
