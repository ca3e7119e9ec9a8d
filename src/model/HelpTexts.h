#pragma once

namespace kavrel {

// Key help beside the melody list. Each line of the two focus help texts ends with a line
// break, the last one too. Every command is in the menu bar as well, with its key.
inline constexpr const char* kGeneralKeysHelp =
    "キー操作 (どの操作もメニューバーにあります)\n"
    "N 新規作成(作業) C 新規フレーズ(テンポを残してクリア)\n"
    "P モード切替 M 最小音符 Ctrl+Z 元に戻す Ctrl+Y やり直す";

// The song's keys, shown under the general keys. F-keys, so that they work in an edit box too;
// Ctrl+O opens a work as well as a song; the metronome's and the loops' are Ctrl shortcuts, so
// that a spin box keeps its characters.
inline constexpr const char* kSongKeysHelp =
    "曲: Ctrl+O 開く F2 再生/停止 F3 頭出し -/+ 速さ Ctrl+M メトロノーム\n"
    "ループ: F4/F6 A/B F11 オン/オフ Ctrl+0 保存 Ctrl+1〜9 選ぶ";

// The keys of the pitches suggested from the song, under the song's keys.
inline constexpr const char* kSuggestionKeysHelp =
    "音高の候補(青): F12 次の候補 F10 確かでない音(橙)を曲と試聴 Esc 中止";

inline constexpr const char* kBarRollKeysHelp =
    "○バーロール○ F9 リストへ\n"
    "Z / X 音符の増減(16分音符単位) I 挿入 D 削除\n"
    "A 最後に音符を追加 Y 後に休符 U 音符⇔休符\n"
    "L カーソルの部分がリストのどこにあたるか示す\n";

inline constexpr const char* kListKeysHelp =
    "○リスト○ F9 バーロールへ Ctrl 歌に合わせて押すと入力\n"
    "(曲の再生中は押した部分だけ差し替え) Y 後に休符 U 音符⇔休符\n"
    "↑/↓ 行の移動 ← / → 音符の増減 F5 上の音をコピー\n"
    "F7(-) / F8(+) 半音下げ/上げ Delete 行を削除(余分なタップ)\n"
    "Q/W/E/R 音符の入力 2,4,8,16分音符 (+Shiftで付点)\n"
    "L バーロールの位置を示す K 着色(トグル) I 移調\n"
    "F→T 音符コピー(元/先) [ / ] 選択音符以降を上へ/下へ\n";

}  // namespace kavrel
