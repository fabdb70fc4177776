/*
 * Serves the system clock's time unless a replacement function is set; one mutex guards that
 * function for readers and the setter.
 */
#include "core/clock.h"

#include <QMutex>

namespace vek::clock {
namespace {

QMutex mutex;
std::function<QDateTime()> fixed;

} // namespace

QDateTime now()
{
    QMutexLocker lock(&mutex);
    // The replacement runs while the lock is held, so it must not call now() or
    // setWorkstationClock itself.
    return fixed ? fixed() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setWorkstationClock(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&mutex);
    fixed = std::move(clock);
}

} // namespace vek::clock
