#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "../model/WorkThreads.h"

namespace kavrel {

// Runs the MIDI port's opens and closes, one after the other in the order posted. Opening a
// port can take most of a second (a JACK server is asked several times), so the window posts
// the work here and hears of its end through the output's wake.
class PortOpener {
  public:
    virtual ~PortOpener() = default;
    virtual void post(std::function<void()> task) = 0;
    // Returns once every task posted so far has run.
    virtual void finish() = 0;
};

// Runs each task at once on the caller's thread: the commands stay deterministic in tests.
class InlineOpener : public PortOpener {
  public:
    void post(std::function<void()> task) override { task(); }
    void finish() override {}
};

// Runs the tasks on a thread of its own, one at a time: a thread runs every task posted until
// none is left, and the next post starts another. Post and finish from one thread.
class ThreadOpener : public PortOpener {
  public:
    explicit ThreadOpener(WorkThreads& threads = ownThreads()) : threads_(threads) {}
    // Runs what is still posted, then ends the thread.
    ~ThreadOpener() override;
    ThreadOpener(const ThreadOpener&) = delete;
    ThreadOpener& operator=(const ThreadOpener&) = delete;

    void post(std::function<void()> task) override;
    void finish() override;

  private:
    void runPosted();

    WorkThreads& threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool running_ = false;                 // a thread runs the tasks posted
    std::unique_ptr<StartedWork> thread_;  // last: dropped first, while the rest is still there
};

}  // namespace kavrel
