// The MIDI output the program starts with: the module that holds the backends loads only when
// the system is asked, the choice made before reaches it, and a module that does not load
// leaves an output that offers nothing and says why it cannot open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/BuiltInSynthesizer.h"
#include "platform/LazyMidiOutput.h"
#include "platform/MidiModule.h"
#include "platform/SystemMidiOutput.h"

namespace kavrel::testing {
namespace {

const std::string kNoSoundFont;  // the listing is then the system's ports only
const std::string kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

TEST(LazyMidiOutputTest, ChoosingAndThePresumedDefaultLeaveTheModuleUnloaded) {
    MidiModule module(MidiModule::besideProgram());
    for (const std::string& soundFont : {kNoSoundFont, kSoundFont}) {
        SCOPED_TRACE(soundFont);
        LazyMidiOutput output(module, soundFont);
        output.choose("KavrelTestIn:in");
        EXPECT_EQ(output.chosen(), "KavrelTestIn:in");
        EXPECT_EQ(output.presumedDefault(), soundFont.empty() ? "" : kBuiltInSynthesizerName);
        output.reset();
        output.close();
    }
    EXPECT_FALSE(module.isLoaded());
}

TEST(LazyMidiOutputTest, ListingLoadsTheModuleFoundWhereTheBuildMadeItAndKeepsTheChoice) {
    // This test's binary is not beside the module: the build's own path finds it.
    MidiModule module(MidiModule::besideProgram());
    LazyMidiOutput output(module, kNoSoundFont);
    output.choose("a port that was unplugged");
    const std::vector<std::string> listed = output.destinations();
    EXPECT_TRUE(module.isLoaded());
    EXPECT_EQ(listed, SystemMidiOutput(kNoSoundFont).destinations());
    EXPECT_EQ(output.chosen(), "a port that was unplugged");
    output.choose("");
    EXPECT_EQ(output.effectiveDestination(), listed.empty() ? "" : listed.front());
    output.preparePlayerThread();  // granted or not, it returns
}

TEST(LazyMidiOutputTest, AModuleThatDoesNotLoadOffersNothingAndOpeningSaysWhy) {
    const std::string missing = "/nonexistent/libkavrel_midi.so";
    MidiModule module({missing});
    LazyMidiOutput output(module, kSoundFont);
    output.choose(kBuiltInSynthesizerName);
    EXPECT_TRUE(output.destinations().empty());
    const PortOpened opened = output.open();
    EXPECT_EQ(opened.result, PortOpened::Result::Failed);
    EXPECT_EQ(opened.failure.cause, OutputError::Cause::Backends);
    EXPECT_EQ(opened.failure.subject, missing);
    EXPECT_NE(opened.failure.detail.find(missing), std::string::npos) << opened.failure.detail;
    const std::string message = outputErrorMessage(opened.failure);
    EXPECT_EQ(message.rfind("音を出せません: ", 0), 0u) << message;
    EXPECT_FALSE(module.isLoaded());
    output.preparePlayerThread();  // nothing to raise the thread with: nothing happens
    output.close();
}

}  // namespace
}  // namespace kavrel::testing
