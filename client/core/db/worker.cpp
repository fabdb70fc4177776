/*
 * Runs jobs one at a time on a thread of its own. call() and post() push closures onto a deque
 * guarded by the mutex and wake the thread, and loop() pops them in order. post() then routes each
 * result back to the creating thread through a queued invocation on m_home. m_stopping is set only
 * by the destructor, under the mutex; it ends the loop and turns away later work. m_pending counts
 * posted jobs until their delivery step runs, or until they are refused.
 */
#include "core/db/worker.h"

#include <QThread>

#include <future>

namespace vek::db {

Worker::Worker(const QString& name)
{
    m_thread = QThread::create([this] { loop(); });
    m_thread->setObjectName(name);
    m_thread->start();
}

Worker::~Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Queued jobs are dropped here, so their delivery steps never run. post() and call() check
        // m_stopping under the same lock, so nothing can be queued after this.
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread->wait();
    delete m_thread;
}

bool Worker::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

void Worker::loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so other threads can queue more work while a statement is
        // under way.
        job();
    }
}

void Worker::call(const std::function<void()>& job)
{
    // Queuing from the worker's own thread would make it wait on itself, so the job runs inline
    // instead.
    if (isCurrent()) {
        job();
        return;
    }
    std::promise<void> finished;
    std::future<void> result = finished.get_future();
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            throw VekError(QStringLiteral("the database worker has stopped"));
        // The references stay valid because this call does not return until result.get() below has
        // seen the job end.
        m_jobs.push_back([&job, &finished] {
            try {
                job();
                finished.set_value();
            } catch (...) {
                finished.set_exception(std::current_exception());
            }
        });
    }
    m_wake.notify_one();
    result.get();
}

void Worker::post(std::function<void()> job, QObject* context, std::function<void()> deliver)
{
    ++m_pending;
    const QPointer<QObject> alive(context);
    const bool anyone = context == nullptr;
    auto handOver = [this, alive, anyone, job = std::move(job), deliver = std::move(deliver)]() mutable {
        job();
        // Back on the home thread: there the context either still exists or is gone for good.
        QMetaObject::invokeMethod(
            &m_home,
            [this, alive, anyone, deliver = std::move(deliver)] {
                --m_pending;
                // The QPointer turns null once the context is destroyed, and a null context given
                // at the start means the result is always delivered.
                if (alive || anyone)
                    deliver();
            },
            Qt::QueuedConnection);
    };
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            --m_pending;
            return;
        }
        m_jobs.push_back(std::move(handOver));
    }
    m_wake.notify_one();
}

int Worker::pending() const
{
    return m_pending;
}

} // namespace vek::db
