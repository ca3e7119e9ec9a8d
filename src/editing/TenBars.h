#pragma once

namespace kavrel {

// A melody is bounded to ten bars, 160 sixteenths under 3/4 as well as 4/4, counted without
// the lead-in rest.
inline constexpr int kTenBars = 160;
inline constexpr const char* kBeyondTenBarsMessage = "10小節数を越えてしまいます";

}  // namespace kavrel
