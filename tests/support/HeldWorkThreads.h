#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "model/WorkThreads.h"

namespace kavrel::testing {

// Work threads that hold every piece of work until the test runs it on its own thread: what
// the form finds in the background is taken in on the tick after runAll(), never by waiting.
class HeldWorkThreads : public WorkThreads {
  public:
    std::unique_ptr<StartedWork> start(std::function<void()> work) override {
        auto held = std::make_shared<Held>(std::move(work));
        held_.push_back(held);
        ++started_;
        return std::make_unique<Handle>(held);
    }

    // Runs every piece of work held, in the order started, with any started meanwhile.
    void runAll() {
        while (!held_.empty()) {
            const std::shared_ptr<Held> next = std::move(held_.front());
            held_.pop_front();
            next->run();
        }
    }
    bool holding() const { return !held_.empty(); }
    int started() const { return started_; }

  private:
    struct Held {
        explicit Held(std::function<void()> w) : work(std::move(w)) {}
        void run() {
            if (running) {
                // A thread would never get here: the window would wait for it for good.
                ADD_FAILURE() << "the window waits for work under way";
                std::abort();
            }
            if (work) {
                running = true;
                std::exchange(work, nullptr)();
                running = false;
            }
        }
        std::function<void()> work;
        bool running = false;
    };
    // Dropped before it ran, the work runs now, as dropping a thread's work waits for its end.
    struct Handle : StartedWork {
        explicit Handle(std::shared_ptr<Held> h) : held(std::move(h)) {}
        ~Handle() override { held->run(); }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        std::shared_ptr<Held> held;
    };

    std::deque<std::shared_ptr<Held>> held_;
    int started_ = 0;
};

}  // namespace kavrel::testing
