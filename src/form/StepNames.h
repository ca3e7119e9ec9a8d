#pragma once

namespace kavrel {

// The names of undo steps, as "元に戻す" and "やり直す" show them.
inline constexpr const char* kTapStep = "タップ";
inline constexpr const char* kEditStep = "編集";  // an action without a name of its own
inline constexpr const char* kOpenStep = "ファイルを開く";

// The step a key (virtual-key code) makes in the list.
const char* keyStepName(int virtualKey);

// The step a typed character makes, in the bar roll or elsewhere.
const char* characterStepName(char16_t ch, bool inBarRoll);

}  // namespace kavrel
