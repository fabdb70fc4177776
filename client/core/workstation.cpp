/*
 * Holds the per-client clock, GUID source and statement trace hook as replaceable functions, plus
 * a set of notices already given and a list of tracked sends, all behind one mutex. now() and
 * newGuid() copy the function under the lock and call it after the lock is released, so a slow
 * source does not hold the mutex; trace() calls its hook while still locked.
 */
#include "core/workstation.h"

#include "core/noticesend.h"
#include "platform/system.h"

namespace vek {

QDateTime Workstation::now() const
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker lock(&m_mutex);
        clock = m_clock;
    }
    // An empty function falls back to the system clock, and the copy keeps the clock this call
    // uses even if another is set meanwhile.
    return clock ? clock() : QDateTime::currentDateTime();
}

void Workstation::setClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

QString Workstation::newGuid() const
{
    std::function<QString()> guids;
    {
        QMutexLocker lock(&m_mutex);
        guids = m_guids;
    }
    return guids ? guids() : platform::newGuid();
}

void Workstation::setGuidSource(std::function<QString()> source)
{
    QMutexLocker lock(&m_mutex);
    m_guids = std::move(source);
}

void Workstation::setTraceHook(db::TraceHook hook)
{
    QMutexLocker lock(&m_mutex);
    m_trace = std::move(hook);
}

void Workstation::trace(const QString& connection, const QString& text) const
{
    // Under the lock: statements of several threads reach the hook one at a time, and a hook being
    // removed is not called afterwards.
    QMutexLocker lock(&m_mutex);
    if (m_trace)
        m_trace(connection, text);
}

bool Workstation::firstNotice(const QString& what)
{
    QMutexLocker lock(&m_mutex);
    if (m_noticed.contains(what))
        return false;
    m_noticed.insert(what);
    return true;
}

void Workstation::track(notices::NoticeSend* send)
{
    QMutexLocker lock(&m_mutex);
    // Entries of destroyed sends read as null and are dropped at each track call; a send that has
    // ended but still exists stays in the list until it is destroyed.
    m_sends.removeIf([](const QPointer<notices::NoticeSend>& s) { return s.isNull(); });
    m_sends.append(send);
}

QList<notices::NoticeSend*> Workstation::sendsUnderWay() const
{
    QMutexLocker lock(&m_mutex);
    QList<notices::NoticeSend*> out;
    for (const QPointer<notices::NoticeSend>& s : m_sends)
        if (s && s->isRunning())
            out << s.data();
    return out;
}

} // namespace vek
