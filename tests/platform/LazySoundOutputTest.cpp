// The program's sound output loads the MIDI module (and with it libpulse) only when the first
// sound plays; a module that does not load fails that sound with the module's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/LazySoundOutput.h"

namespace kavrel::testing {
namespace {

class SilentSource : public AudioSource {
  public:
    void mixInto(float*, int, std::int64_t) override {}
};

TEST(LazySoundOutputTest, KnowsItsRateWithoutLoadingAndLoadsAtTheFirstSource) {
    MidiModule module(MidiModule::besideProgram());
    LazySoundOutput output(module);
    SilentSource source;
    EXPECT_EQ(output.sampleRate(), 48000);
    EXPECT_EQ(output.stream(), nullptr);
    output.setVolume(source, 0.5F);
    output.remove(source);
    EXPECT_FALSE(module.isLoaded()) << "nothing played yet";

    // Whether a sound server answers here or not, the module is what decides it.
    const auto failure = output.add(source);
    EXPECT_TRUE(module.isLoaded());
    if (failure) {
        EXPECT_EQ(failure->cause, OutputError::Cause::SoundServer) << failure->detail;
        EXPECT_EQ(output.stream(), nullptr);
    } else {
        EXPECT_NE(output.stream(), nullptr);
        output.remove(source);
        EXPECT_EQ(output.stream(), nullptr);
    }
}

// Preparing loads the module in the background and starts no stream; the first source then
// plays through the output made there, or fails with the module's reason, as without it.
TEST(LazySoundOutputTest, PreparingLoadsTheModuleWithoutStartingTheStream) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "module present" : "module missing");
        MidiModule module(present ? MidiModule::besideProgram()
                                  : std::vector<std::string>{"/nonexistent/libkavrel_midi.so"});
        LazySoundOutput output(module);
        output.prepare();
        output.prepare();  // once is enough
        if (present) {
            // Bounded only against a hang.
            for (int i = 0; i < 1000 && !module.isLoaded(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(module.isLoaded());
        }
        EXPECT_EQ(output.stream(), nullptr) << "nothing plays yet";
        SilentSource source;
        const auto failure = output.add(source);
        if (!present) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->cause, OutputError::Cause::Backends);
        } else if (!failure) {
            EXPECT_NE(output.stream(), nullptr);
            output.remove(source);
        } else {
            EXPECT_EQ(failure->cause, OutputError::Cause::SoundServer) << failure->detail;
        }
    }
}

TEST(LazySoundOutputTest, GoingAwayWhilePreparingWaitsForTheLoading) {
    MidiModule module(MidiModule::besideProgram());
    {
        LazySoundOutput output(module);
        output.prepare();
    }
    EXPECT_TRUE(module.isLoaded()) << "the loading finished before the output went";
}

TEST(LazySoundOutputTest, AModuleThatDoesNotLoadFailsTheFirstSoundSayingWhy) {
    MidiModule module({"/nonexistent/libkavrel_midi.so"});
    LazySoundOutput output(module);
    SilentSource source;
    const auto failure = output.add(source);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cause, OutputError::Cause::Backends);
    EXPECT_EQ(failure->subject, "/nonexistent/libkavrel_midi.so");
    EXPECT_EQ(output.stream(), nullptr);
    output.remove(source);  // never in: harmless
}

}  // namespace
}  // namespace kavrel::testing
