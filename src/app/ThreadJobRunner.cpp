/*
 * Runs each job's work on its own thread and queues progress and completion to the thread this
 * object lives on. The map of threads is changed only in start and finished, so it needs no lock
 * as long as start is called on that thread too.
 */
#include "ThreadJobRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <utility>

namespace kavrel {

ThreadJobRunner::ThreadJobRunner(std::function<void()> progressed, std::function<void()> completed)
    : progressed_(std::move(progressed)), completed_(std::move(completed)) {}

ThreadJobRunner::~ThreadJobRunner() {
    // The threads post to this object, so they must end before it goes; destroying a joinable
    // std::thread would also terminate the program.
    for (auto& [id, thread] : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void ThreadJobRunner::start(BackgroundJob job) {
    const int id = nextId_++;
    // Shared by the thread and every queued call, so the job lives until the last of them is gone.
    auto shared = std::make_shared<BackgroundJob>(std::move(job));
    threads_.emplace(id, std::thread([this, id, shared] {
                         std::exception_ptr failure;
                         try {
                             shared->work([this, shared](int percent) {
                                 QMetaObject::invokeMethod(
                                     this,
                                     [this, shared, percent] {
                                         shared->progress(percent);
                                         progressed_();
                                     },
                                     Qt::QueuedConnection);
                             });
                         } catch (...) {
                             // An exception leaving a thread's function would terminate the
                             // program; it travels to the job's done instead, where null means
                             // success.
                             failure = std::current_exception();
                         }
                         QMetaObject::invokeMethod(
                             this, [this, id, shared, failure] { finished(id, shared, failure); },
                             Qt::QueuedConnection);
                     }));
}

void ThreadJobRunner::finished(int id, const std::shared_ptr<BackgroundJob>& job,
                               std::exception_ptr failure) {
    if (auto it = threads_.find(id); it != threads_.end()) {
        if (it->second.joinable()) {
            it->second.join();  // it posted this as its last act
        }
        // Removed before done runs, since done may start another job and add to the map.
        threads_.erase(it);
    }
    job->done(std::move(failure));
    completed_();
}

void ThreadJobRunner::finishAll() {
    // A completion may start the next job (a save writes after its questions): wait until
    // no thread is left and every completion they posted has run.
    while (!threads_.empty()) {
        for (auto& [id, thread] : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        // Runs the queued finished calls, which erase the entries; joining alone would never empty
        // the map.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

}  // namespace kavrel
