#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/SoundFontChoice.h"

namespace kavrel::testing {
namespace {

const std::string kSmall = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const std::string kLarge = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
const std::string kOther = "/usr/share/soundfonts/GeneralUser.sf3";

// The small soundfont unless the user chose another that is still installed: the large one
// Debian's alternatives prefer would take the program past its memory.
TEST(SoundFontChoice, TheSmallOneUnlessAnInstalledOneWasChosen) {
    const struct {
        const char* what;
        std::vector<std::string> installed;
        std::string chosen;
        std::string loaded;
    } cases[] = {
        {"nothing chosen", {kLarge, kSmall}, "", kSmall},
        {"the large one chosen", {kLarge, kSmall}, kLarge, kLarge},
        {"the chosen one removed", {kSmall, kOther}, kLarge, kSmall},
        {"no small one", {kOther, kLarge}, "", kOther},
        {"nothing installed", {}, kLarge, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pickSoundFont(c.installed, c.chosen), c.loaded) << c.what;
    }
}

TEST(SoundFontChoice, TitleIsTheFileNameWithoutExtension) {
    EXPECT_EQ(soundFontTitle(kLarge), "FluidR3_GM");
    EXPECT_EQ(soundFontTitle(kOther), "GeneralUser");
    EXPECT_EQ(soundFontTitle("piano"), "piano");
}

}  // namespace
}  // namespace kavrel::testing
