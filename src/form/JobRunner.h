#pragma once

#include <exception>
#include <functional>

namespace kavrel {

// How far a background job has come: percent done, 0 to 100, called on the job's thread.
using JobProgress = std::function<void(int percent)>;

// A slow piece of work that must not hold the window (saving or opening a large work) and
// what follows it on the window thread.
struct BackgroundJob {
    std::function<void(const JobProgress&)> work;  // away from the window; may throw
    std::function<void(int percent)> progress;     // on the window thread, as work reports it
    std::function<void(std::exception_ptr failure)> done;  // on the window thread, once, last
};

// Where background jobs run: a thread of their own in the window, at once in the core's own
// runner, held until a test lets them go in its fake.
class JobRunner {
  public:
    virtual ~JobRunner() = default;
    virtual void start(BackgroundJob job) = 0;
    // Returns once every job started has finished and its completion has run (a completion
    // may start another job): closing the window waits here for a save.
    virtual void finishAll() = 0;
};

// Runs each job at once on the caller's thread: what a form without a window uses.
class InlineJobRunner : public JobRunner {
  public:
    void start(BackgroundJob job) override {
        std::exception_ptr failure;
        try {
            job.work(job.progress);
        } catch (...) {
            failure = std::current_exception();
        }
        job.done(failure);
    }
    void finishAll() override {}
};

}  // namespace kavrel
