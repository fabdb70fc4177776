#pragma once

#include "core/db/vekerror.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace vek::db {

// What a job handed to a worker came to: its value, or the text of the error that ended it.
template <class R>
struct Outcome {
    std::optional<R> value;
    QString error;
    bool ok() const { return value.has_value(); }
};

// A thread of its own that runs the jobs handed to it one after the other. The connections given to
// a worker send every statement from there (Connection::setWorker), so that the thread that hands the
// work over never waits on a server: a lock held elsewhere, a server that does not answer, a listing
// of many rows. One worker serves all the connections of a data module, so a job may use several of
// them without any waiting on another.
class Worker {
public:
    // `name` names the thread (in a debugger, in `top -H`). The results of run() are delivered on the
    // thread that creates the worker; it needs an event loop for that.
    explicit Worker(const QString& name);
    // Waits for the job under way (a statement ends within the driver's time-outs); the jobs not yet
    // begun are dropped and their results never delivered.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // True on the worker's own thread.
    bool isCurrent() const;
    // Runs `job` on the worker and waits for it, throwing what it threw; on the worker's own thread it
    // runs at once. For callers that may wait (a command-line tool, a test, a program that is ending).
    void call(const std::function<void()>& job);
    // Hands `job` to the worker and returns at once. Once it has ended, `done` gets its outcome on the
    // worker's home thread, unless `context` has been destroyed meanwhile (a closed page): then nothing
    // is delivered (without a context it always is). A VekError (or any std::exception) thrown by the job becomes the outcome's error.
    template <class R, class Job, class Done>
    void run(QObject* context, Job job, Done done)
    {
        auto outcome = std::make_shared<Outcome<R>>();
        post(
            [job = std::move(job), outcome]() mutable {
                try {
                    outcome->value.emplace(job());
                } catch (const VekError& e) {
                    outcome->error = e.message();
                } catch (const std::exception& e) {
                    outcome->error = QString::fromLocal8Bit(e.what());
                }
            },
            context, [done = std::move(done), outcome]() mutable { done(std::move(*outcome)); });
    }
    // The jobs handed over whose results have not been delivered yet (the one under way included).
    int pending() const;

private:
    void post(std::function<void()> job, QObject* context, std::function<void()> deliver);
    void loop();

    QObject m_home; // lives on the creating thread; results are delivered through it
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::atomic<int> m_pending{0};
    QThread* m_thread = nullptr;
};

} // namespace vek::db
