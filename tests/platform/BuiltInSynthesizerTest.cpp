#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "ManualClock.h"
#include "RecordingMidiOutput.h"
#include "ScriptedDialogs.h"
#include "form/MainForm.h"
#include "output/Preview.h"
#include "platform/FluidSynthEngine.h"
#include "platform/SoundFont.h"
#include "platform/SystemMidiOutput.h"

namespace kavrel::testing {
namespace {

using namespace std::chrono_literals;

constexpr double kFramesPerMs = FluidSynthEngine::kSampleRate / 1000;
constexpr int kLeadInMs = 100;  // silence rendered before the first note

// Plays a short preview through the recording output on a free-running manual clock and
// returns what it sent, and when.
std::vector<RecordingMidiOutput::Sent> playPreview(std::initializer_list<std::pair<int, int>> notes,
                                                   const std::string& resolution) {
    ScriptedDialogs dialogs;
    MainForm form(dialogs);
    ManualClock clock;
    RecordingMidiOutput output(clock);
    Workspace& ws = form.workspace();
    ws.output.port.setOutput(&output);
    ws.output.clock = &clock;
    std::vector<MelodyRow> rows{MelodyRow::startRow()};
    for (auto [length, note] : notes) {
        MelodyRow row = MelodyRow::enteredNote(length);
        row[Field::NoteNumber] = std::to_string(note);
        rows.push_back(row);
    }
    ws.melody.replaceAll(rows);
    ws.work.settings.resolution = resolution;
    form.previewToEnd(9);
    for (int i = 0; ws.output.run && i < 200; ++i) {  // bounded only against a hang
        ws.output.run->player->waitForEvents(100ms);
        form.outputProgress();
    }
    EXPECT_FALSE(ws.output.run) << "the preview did not end";
    EXPECT_TRUE(dialogs.shown.empty());
    return output.sent();
}

// Renders the messages at the moments they were sent, counted from `zero` and shifted by the
// lead-in, into an offline rendering of `totalMs`.
std::vector<float> render(FluidSynthEngine& synth,
                          const std::vector<RecordingMidiOutput::Sent>& sent,
                          PlayerClock::TimePoint zero, int totalMs) {
    synth.silence();
    std::vector<float> left(static_cast<std::size_t>(totalMs * kFramesPerMs));
    std::vector<float> right(left.size());
    synth.render(left.data(), right.data(), static_cast<int>(left.size()));  // lets it go quiet
    std::size_t rendered = 0;
    for (const auto& s : sent) {
        const double atMs =
            kLeadInMs + std::chrono::duration<double, std::milli>(s.at - zero).count();
        const auto frame =
            std::min(left.size(), static_cast<std::size_t>(std::max(0.0, atMs) * kFramesPerMs));
        if (frame > rendered) {
            synth.render(&left[rendered], &right[rendered], static_cast<int>(frame - rendered));
            rendered = frame;
        }
        synth.send(s.message);
    }
    synth.render(&left[rendered], &right[rendered], static_cast<int>(left.size() - rendered));
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::abs(left[i]) + std::abs(right[i]);
    }
    return left;
}

// The first millisecond, counted from the end of the lead-in, in which anything sounds.
double firstSoundMs(const std::vector<float>& amplitude) {
    const auto it =
        std::find_if(amplitude.begin(), amplitude.end(), [](float a) { return a > 1e-4f; });
    return static_cast<double>(it - amplitude.begin()) / kFramesPerMs - kLeadInMs;
}

TEST(BuiltInSynthesizer, SoundStartsAtEachScheduledOnset) {
    const std::string soundFont = findGeneralMidiSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no General MIDI soundfont installed";
    FluidSynthEngine synth(soundFont);
    const auto failure = synth.load();
    ASSERT_FALSE(failure) << outputErrorMessage(*failure);

    // Sixteenths of 60 ms: onsets at 0, 120, 180 and 360 ms, the end at 480 ms.
    const auto sent = playPreview({{2, 60}, {1, 63}, {3, 66}, {2, 69}}, "60");
    ASSERT_EQ(sent.size(), 9u);
    const int64_t scheduledMs[] = {0, 120, 180, 360};
    const auto firstNote = sent[1].at;
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(ManualClock::ms(sent[1 + 2 * k].at) - ManualClock::ms(firstNote), scheduledMs[k])
            << "note " << k << " is sent at its onset";
    }
    constexpr int kTotalMs = kLeadInMs + 480 + 300;

    // The whole preview: silent before the first onset, sounding from it.
    const auto whole = render(synth, sent, firstNote, kTotalMs);
    EXPECT_NEAR(firstSoundMs(whole), 0, 2);

    // Each note alone (after the program change) starts sounding at its onset, as late as its
    // sample starts late when played at the very start: the synthesizer adds no delay.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::vector<RecordingMidiOutput::Sent> alone = {sent[0], sent[1 + 2 * k],
                                                              sent[2 + 2 * k]};
        const std::vector<RecordingMidiOutput::Sent> atZero = {
            sent[0], {alone[1].message, firstNote}, {alone[2].message, firstNote + 100ms}};
        const double attackMs = firstSoundMs(render(synth, atZero, firstNote, kTotalMs));
        const double soundMs = firstSoundMs(render(synth, alone, firstNote, kTotalMs));
        // Within FluidSynth's block of 64 samples (1.5 ms).
        EXPECT_NEAR(soundMs - attackMs, static_cast<double>(scheduledMs[k]), 2) << "note " << k;
    }
}

// With a soundfont the built-in synthesizer comes first and is the default, also in place of a
// chosen port that has gone; without one it is not offered.
TEST(BuiltInSynthesizer, IsOfferedFirstAndIsTheDefault) {
    const std::string soundFont = findGeneralMidiSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no General MIDI soundfont installed";
    SystemMidiOutput output(soundFont);
    output.choose("a port that was unplugged");
    ASSERT_FALSE(output.destinations().empty());
    EXPECT_EQ(output.destinations().front(), SystemMidiOutput::kBuiltInSynthesizer);
    EXPECT_EQ(output.effectiveDestination(), SystemMidiOutput::kBuiltInSynthesizer);

    SystemMidiOutput withoutSoundFont("");
    const auto offered = withoutSoundFont.destinations();
    EXPECT_EQ(std::count(offered.begin(), offered.end(), SystemMidiOutput::kBuiltInSynthesizer), 0);
}

// The user reads what failed and what to do in Japanese, then FluidSynth's own text.
TEST(BuiltInSynthesizer, ASoundFontThatDoesNotLoadIsReportedWithFluidSynthsText) {
    const std::string missing = "/nonexistent/kavrel-test-GM.sf2";
    SystemMidiOutput output(missing);
    ScriptedDialogs dialogs;
    MainForm form(dialogs);
    form.workspace().output.port.setOutput(&output);
    form.playTestNote();
    ASSERT_EQ(dialogs.texts().size(), 1u);
    const std::string text = dialogs.texts().front();
    const std::string expectedStart =
        "音を出せません: 内蔵シンセサイザーのサウンドフォント「" + missing + "」を読み込めません";
    EXPECT_EQ(text.rfind(expectedStart, 0), 0u) << text;
    const std::size_t detail = text.find("\n詳細: ");
    ASSERT_NE(detail, std::string::npos) << text;
    EXPECT_GT(text.size(), detail + std::string("\n詳細: ").size()) << "FluidSynth said nothing";
    EXPECT_FALSE(form.workspace().output.run);
}

// Without a sound server or card (as on a build machine) the text names every driver tried.
TEST(BuiltInSynthesizer, AnAudioOutputThatDoesNotStartNamesTheDriversTried) {
    const std::string soundFont = findGeneralMidiSoundFont();
    ASSERT_FALSE(soundFont.empty()) << "no General MIDI soundfont installed";
    FluidSynthEngine synth(soundFont);
    const auto failure = synth.startAudio();
    if (!failure) {
        synth.stopAudio();
        GTEST_SKIP() << "this machine plays sound";
    }
    EXPECT_EQ(failure->cause, OutputError::Cause::AudioDevice);
    EXPECT_EQ(failure->detail.rfind("pulseaudio: ", 0), 0u) << failure->detail;
    EXPECT_NE(failure->detail.find("; alsa: "), std::string::npos) << failure->detail;
}

}  // namespace
}  // namespace kavrel::testing
