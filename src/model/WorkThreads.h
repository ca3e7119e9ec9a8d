#pragma once

#include <functional>
#include <memory>

namespace kavrel {

// A piece of work started away from the window. Dropping it waits until the work has ended.
class StartedWork {
  public:
    virtual ~StartedWork() = default;
};

// Where slow work away from the window runs (the song's onsets and pitches, the MIDI port's
// opens): a thread of its own each in the program, held until a test runs it in its fake, so
// that no test waits for a thread.
class WorkThreads {
  public:
    virtual ~WorkThreads() = default;
    virtual std::unique_ptr<StartedWork> start(std::function<void()> work) = 0;
};

// A thread of its own for each piece of work.
WorkThreads& ownThreads();

}  // namespace kavrel
