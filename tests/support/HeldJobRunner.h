#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "form/JobRunner.h"

namespace kavrel::testing {

// A job runner without threads that holds every job until the test lets it go: the form can
// be used while a save or an open "runs", and what the job reports can be watched.
class HeldJobRunner : public JobRunner {
  public:
    void start(BackgroundJob job) override { held_.push_back(std::move(job)); }
    void finishAll() override {
        while (!held_.empty()) {
            runNext();
        }
    }

    bool holding() const { return !held_.empty(); }

    // Runs the first job held: its work, each progress it reported delivered in turn (then
    // `afterProgress`, to look at what the form shows), and its completion.
    void runNext(const std::function<void()>& afterProgress = {}) {
        BackgroundJob job = std::move(held_.front());
        held_.pop_front();
        std::vector<int> reported;
        std::exception_ptr failure;
        try {
            job.work([&](int percent) { reported.push_back(percent); });
        } catch (...) {
            failure = std::current_exception();
        }
        for (int percent : reported) {
            job.progress(percent);
            if (afterProgress) {
                afterProgress();
            }
        }
        job.done(failure);
    }

  private:
    std::deque<BackgroundJob> held_;
};

}  // namespace kavrel::testing
