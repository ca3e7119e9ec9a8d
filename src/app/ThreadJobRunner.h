#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "form/JobRunner.h"

namespace kavrel {

// Runs each background job on a thread of its own; its progress and its completion come back
// to the window thread through the event loop, so the window keeps painting and answering.
class ThreadJobRunner : public QObject, public JobRunner {
  public:
    // On the window thread, `progressed` runs after each progress a job reports and
    // `completed` after each completion: the window shows what they changed.
    ThreadJobRunner(std::function<void()> progressed, std::function<void()> completed);
    // Waits for the threads still running; completions not yet delivered are dropped (the
    // window that would show them is going).
    ~ThreadJobRunner() override;
    ThreadJobRunner(const ThreadJobRunner&) = delete;
    ThreadJobRunner& operator=(const ThreadJobRunner&) = delete;

    void start(BackgroundJob job) override;
    void finishAll() override;

  private:
    // On the window thread: the job's thread has ended; its completion runs.
    void finished(int id, const std::shared_ptr<BackgroundJob>& job, std::exception_ptr failure);

    std::function<void()> progressed_;
    std::function<void()> completed_;
    std::map<int, std::thread> threads_;
    int nextId_ = 0;
};

}  // namespace kavrel
