#include <gtest/gtest.h>

#include <string>

#include "output/OutputError.h"

namespace kavrel::testing {
namespace {

// The stream serves the song too, so its failure names the server and no MIDI output.
TEST(OutputError, NoSoundServerSaysWhichServersToStartWithPulseAudiosText) {
    const std::string text =
        outputErrorMessage({OutputError::Cause::SoundServer, "", "Connection refused"});
    EXPECT_EQ(text.rfind("音を出せません: サウンドサーバー (PipeWire や PulseAudio) に接続", 0), 0u)
        << text;
    EXPECT_NE(text.find("動いているか確かめてください。"), std::string::npos) << text;
    EXPECT_EQ(text.find("midi test"), std::string::npos) << text;
    EXPECT_NE(text.find("\n詳細: Connection refused"), std::string::npos) << text;
}

}  // namespace
}  // namespace kavrel::testing
