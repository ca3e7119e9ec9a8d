// The soundfonts the chooser offers, as Debian lays them out: default-GM is the alternatives
// system's link to one of the others and is offered under that one's name only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/SoundFont.h"

namespace kavrel::testing {
namespace {

TEST(InstalledSoundFontsTest, EachSoundFontOnceByTheNameItCameWith) {
    namespace fs = std::filesystem;
    TempFolder sf2;
    TempFolder sf3;
    for (const char* name : {"TimGM6mb.sf2", "FluidR3_GM.sf2", "notes.txt"}) {
        std::ofstream(sf2.file(name)) << "RIFF";
    }
    std::ofstream(sf3.file("FluidR3_GM.sf3")) << "RIFF";
    fs::create_symlink(sf2.file("FluidR3_GM.sf2"), sf2.file("default-GM.sf2"));
    fs::create_symlink(sf2.file("TimGM6mb.sf2"), sf3.file("TimGM6mb-link.sf2"));
    fs::create_symlink(sf2.file("gone.sf2"), sf3.file("dangling.sf2"));
    fs::create_directory(sf3.file("folder.sf2"));

    const std::vector<std::string> expected = {sf2.file("FluidR3_GM.sf2"), sf2.file("TimGM6mb.sf2"),
                                               sf3.file("FluidR3_GM.sf3")};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(installedSoundFonts({sf2.path().string(), sf3.path().string(), "/nonexistent"}),
              sorted);
}

// A soundfont of the user's own, in the data folder, is offered beside Debian's.
TEST(InstalledSoundFontsTest, TheUsersOwnFolderIsLookedIn) {
    TempFolder data;
    std::filesystem::create_directory(data.file("soundfonts"));
    std::ofstream(data.file("soundfonts/Mine.sf2")) << "RIFF";
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const std::vector<std::string> folders = soundFontFolders();
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.back(), data.file("soundfonts"));
    const std::vector<std::string> found = installedSoundFonts(folders);
    EXPECT_NE(std::find(found.begin(), found.end(), data.file("soundfonts/Mine.sf2")), found.end());
}

TEST(InstalledSoundFontsTest, TheSmallOneIsTheDefaultWhereDebianHasIt) {
    if (!std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
        GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    }
    EXPECT_EQ(findGeneralMidiSoundFont(), "/usr/share/sounds/sf2/TimGM6mb.sf2");
}

}  // namespace
}  // namespace kavrel::testing
