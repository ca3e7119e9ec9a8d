#pragma once

#include <memory>
#include <string>

#include "../model/UserDialogs.h"
#include "../model/WorkThreads.h"
#include "../pitch/BackgroundPitches.h"

namespace kavrel {

class PitchBackend;
class Song;

// Which pitches the loaded song plays, heard in the background once it is wholly decoded. A
// note model that cannot load or run says why once; the song then simply has no pitches.
class SongPitches {
  public:
    explicit SongPitches(UserDialogs& dialogs) : dialogs_(dialogs) {}

    // Where the note model comes from; without it no song is heard.
    void useBackend(PitchBackend& backend) { backend_ = &backend; }
    // Where the song is heard; a thread of its own unless a test holds the work.
    void useThreads(WorkThreads& threads) { threads_ = &threads; }

    // Follows the song loaded now (nothing when none): a song decoded to its end starts being
    // heard, another song cancels the run for the one before (never waiting for it). True when
    // the pitches of the song loaded now have just arrived.
    bool poll(const std::shared_ptr<const Song>& song);
    bool busy() const { return running_ != nullptr || retiring_ != nullptr; }
    // Stops hearing the song loaded now (opening it again hears it afresh); false when
    // nothing was being heard.
    bool cancel();
    // "音高を解析中… 40%" while busy, else empty.
    std::string progressText() const;
    // The loaded song's pitches, once heard.
    const PitchActivations* activations() const { return activations_.get(); }

  private:
    UserDialogs& dialogs_;
    PitchBackend* backend_ = nullptr;
    WorkThreads* threads_ = &ownThreads();
    std::shared_ptr<const Song> song_;  // the song heard or being heard
    std::unique_ptr<BackgroundPitches> running_;
    std::unique_ptr<BackgroundPitches> retiring_;  // cancelled, ending its window under way
    std::shared_ptr<const PitchActivations> activations_;
    bool started_ = false;    // the song loaded now was (or is being) heard
    bool failed_ = false;     // said once: a model that failed is not tried again
    bool cancelled_ = false;  // the song loaded now was not heard to its end
};

}  // namespace kavrel
