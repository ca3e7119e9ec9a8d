#pragma once

#include <string>

namespace kavrel {

// How the chooser names the built-in synthesizer, known before its module is loaded.
inline const std::string kBuiltInSynthesizerName = "内蔵シンセサイザー (FluidSynth)";

}  // namespace kavrel
