#include "PortOpener.h"

#include <utility>

namespace kavrel {

ThreadOpener::~ThreadOpener() {
    thread_.reset();
}

void ThreadOpener::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (running_) {
            return;  // the thread running takes it after the tasks before it
        }
        running_ = true;
    }
    thread_.reset();  // the last thread has run all it had and is only ending
    thread_ = threads_.start([this] { runPosted(); });
}

void ThreadOpener::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !running_; });
}

void ThreadOpener::runPosted() {
    std::unique_lock lock(mutex_);
    while (!tasks_.empty()) {
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
    running_ = false;
    changed_.notify_all();
}

}  // namespace kavrel
