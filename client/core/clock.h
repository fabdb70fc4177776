#pragma once

#include <QDate>
#include <QDateTime>

#include <functional>

namespace vek::clock {

// The workstation's local clock. Every date and time the client writes as text or shows ("yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss", the status bar, the send page's due date) is read from here, never from the
// system clock directly, so that one moment can be fixed for a whole workstation.
QDateTime now();
QDate today();

// Replaces the workstation clock (tests, the plant simulation); an empty function restores the system
// clock. The server's clock behind getdate()/sysdate() of the embedded backend is set apart, with
// db::sqlitecompat::setServerClock.
void setWorkstationClock(std::function<QDateTime()> clock);

} // namespace vek::clock
