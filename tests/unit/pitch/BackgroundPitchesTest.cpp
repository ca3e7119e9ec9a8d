#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "FakeNoteModel.h"
#include "FakePitchBackend.h"
#include "pitch/BackgroundPitches.h"
#include "pitch/ModelWindows.h"

namespace kavrel::testing {
namespace {

// A note model that hears a window only when the test lets it, so that the test sees the run
// between windows.
class GatedNoteModel : public NoteModel {
  public:
    NoteModelRun run(std::span<const float> window) override {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowed_ > 0; });
        --allowed_;
        --waiting_;
        return model_.run(window);
    }
    // Lets `windows` more windows through.
    void allow(int windows) {
        std::lock_guard lock(mutex_);
        allowed_ += windows;
        changed_.notify_all();
    }
    // Until the model is waiting inside its `count`th window.
    void awaitWindow(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ > 0 && model_.heard.size() + 1 == count; });
    }
    std::size_t heard() {
        std::lock_guard lock(mutex_);
        return model_.heard.size();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int allowed_ = 0;
    int waiting_ = 0;
    FakeNoteModel model_;
};

// The pitch module with the model the test gives, or none and why.
class GivenPitchBackend : public PitchBackend {
  public:
    std::shared_ptr<NoteModel> model;
    std::string failure;

    NoteModelLoad noteModel() override { return {model, model ? "" : failure}; }
    std::shared_ptr<Resampler> resampler() override {
        return std::make_shared<RefusingResampler>();
    }
};

TEST(BackgroundPitchesTest, HearsTheWholeSongOnItsOwnThread) {
    FakePitchBackend backend;
    BackgroundPitches pitches(backend, pitchedSong({60, 0, 64}));
    pitches.wait();
    EXPECT_TRUE(pitches.isFinished());
    EXPECT_EQ(pitches.progress(), 1.0);
    EXPECT_EQ(pitches.failure(), "");
    const auto heard = pitches.activations();
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->frames, model_windows::framesOf(3 * NoteModel::kSampleRate));
    // The middle of each second: C4, silence, E4.
    const auto frameAt = [](double seconds) {
        return static_cast<int>(model_windows::frameOfSample(seconds * NoteModel::kSampleRate));
    };
    EXPECT_GT(heard->note(frameAt(0.5), 60 - PitchActivations::kLowestMidiNote), 0.5F);
    EXPECT_EQ(heard->note(frameAt(1.5), 60 - PitchActivations::kLowestMidiNote), 0.0F);
    EXPECT_GT(heard->note(frameAt(2.5), 64 - PitchActivations::kLowestMidiNote), 0.5F);
}

TEST(BackgroundPitchesTest, ReportsEachWindowAndACancelStopsBeforeTheNext) {
    auto model = std::make_shared<GatedNoteModel>();
    GivenPitchBackend backend;
    backend.model = model;
    // Ten seconds: seven windows of the model.
    const auto song = pitchedSong(std::vector<int>(10, 60));
    const std::size_t windows =
        static_cast<std::size_t>(model_windows::windowCountOf(10 * NoteModel::kSampleRate));
    ASSERT_EQ(windows, 7U);
    BackgroundPitches pitches(backend, song);

    model->awaitWindow(1);
    EXPECT_EQ(pitches.progress(), 0.0);
    model->allow(2);
    model->awaitWindow(3);
    EXPECT_DOUBLE_EQ(pitches.progress(), 2.0 / 7.0);
    EXPECT_FALSE(pitches.isFinished());
    EXPECT_EQ(pitches.activations(), nullptr);

    pitches.cancel();
    model->allow(7);
    pitches.wait();
    EXPECT_TRUE(pitches.isFinished());
    EXPECT_EQ(model->heard(), 3U) << "the window under way ends, no other starts";
    EXPECT_LT(pitches.progress(), 1.0);
    EXPECT_EQ(pitches.activations(), nullptr);
    EXPECT_EQ(pitches.failure(), "") << "a cancel is no failure";
}

// A note model for which memory runs out.
class ExhaustedNoteModel : public NoteModel {
  public:
    NoteModelRun run(std::span<const float>) override { throw std::bad_alloc(); }
};

TEST(BackgroundPitchesTest, AFailureGivesNoActivationsAndSaysWhy) {
    struct Case {
        const char* what;
        int failOn;           // the window the model fails on; -2: it cannot load; -3: no memory
        const char* failure;  // as the run reports it
    };
    const Case cases[] = {
        {"weights missing", -2, "model.json がありません"},
        {"second window fails", 1, "fake failure"},
        {"memory runs out", -3, "曲の音高を聴き取るメモリーが足りません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GivenPitchBackend backend;
        backend.failure = "model.json がありません";
        if (c.failOn == -3) {
            backend.model = std::make_shared<ExhaustedNoteModel>();
        } else if (c.failOn != -2) {
            auto model = std::make_shared<FakeNoteModel>();
            model->failOn = c.failOn;
            backend.model = model;
        }
        BackgroundPitches pitches(backend, pitchedSong({60, 62, 64}));
        pitches.wait();
        EXPECT_TRUE(pitches.isFinished());
        EXPECT_EQ(pitches.activations(), nullptr);
        EXPECT_EQ(pitches.failure(), c.failure);
    }
}

TEST(BackgroundPitchesTest, DroppingItAfterACancelEndsWithTheWindowUnderWay) {
    auto model = std::make_shared<GatedNoteModel>();
    GivenPitchBackend backend;
    backend.model = model;
    {
        BackgroundPitches pitches(backend, pitchedSong(std::vector<int>(10, 60)));
        model->awaitWindow(1);
        pitches.cancel();
        model->allow(1);  // the window under way ends; the destructor waits for it
    }
    EXPECT_EQ(model->heard(), 1U);
}

}  // namespace
}  // namespace kavrel::testing
