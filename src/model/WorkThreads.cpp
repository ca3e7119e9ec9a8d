/*
 * Runs each piece of work on a std::thread owned by the handle that start returns, so destroying
 * the handle is what blocks the caller until the work ends.
 */
#include "WorkThreads.h"

#include <thread>
#include <utility>

namespace kavrel {
namespace {

class OwnThread : public StartedWork {
  public:
    explicit OwnThread(std::function<void()> work) : thread_(std::move(work)) {}
    // Destroying a std::thread that is still joinable would end the program.
    ~OwnThread() override { thread_.join(); }
    OwnThread(const OwnThread&) = delete;
    OwnThread& operator=(const OwnThread&) = delete;

  private:
    std::thread thread_;
};

class OwnThreads : public WorkThreads {
  public:
    std::unique_ptr<StartedWork> start(std::function<void()> work) override {
        return std::make_unique<OwnThread>(std::move(work));
    }
};

}  // namespace

WorkThreads& ownThreads() {
    static OwnThreads threads;
    return threads;
}

}  // namespace kavrel
