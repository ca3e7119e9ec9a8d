#pragma once

#include <deque>
#include <functional>

#include "output/PortOpener.h"

namespace kavrel::testing {

// An opener whose tasks wait until the test runs them: the window thread's view of a port
// that is still opening on another thread, without a thread.
class HeldOpener : public PortOpener {
  public:
    void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void finish() override { runAll(); }

    void runAll() {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> tasks;
};

}  // namespace kavrel::testing
