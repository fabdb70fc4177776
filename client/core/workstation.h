#pragma once

#include "core/db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace vek {

namespace notices {
class NoticeSend;
}

// What one running client is beside its connections: the workstation's clock, its source of GUIDs,
// the trace of the statements its connections send, and its notice sends under way. The data module
// holds one and every window and service reaches it through the data module; nothing of it is
// process-wide, so that two clients in one process keep theirs apart. Safe to use from the threads
// of the sends.
class Workstation {
public:
    Workstation() = default;
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // The workstation's local clock. Every date and time the client writes as text or shows
    // ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", the status bar, the send page's due date) is read from
    // here, never from the system clock directly. The server's clock behind getdate()/sysdate() is the
    // database's own.
    QDateTime now() const;
    QDate today() const { return now().date(); }
    // Another clock (the plant simulation, tests); an empty function restores the system clock.
    void setClock(std::function<QDateTime()> clock);

    // A new GUID: braced, upper case, 38 characters; empty when none could be made.
    QString newGuid() const;
    // Another source of GUIDs (an empty result means failure); an empty function restores the system's.
    void setGuidSource(std::function<QString()> source);

    // Sees every statement text the data module's connections (and the sends' own) send, with the
    // connection's name; an empty function sees nothing.
    void setTraceHook(db::TraceHook hook);
    // What the connections are given: hands each statement to the hook set at the time.
    void trace(const QString& connection, const QString& text) const;

    // True the first time it is asked about `what` in this workstation's life: for what the user is
    // told once and not at every occasion (an address-book row out of place, say).
    bool firstNotice(const QString& what);

    // Keeps a notice send among the sends under way until it ends or is destroyed.
    void track(notices::NoticeSend* send);
    // The sends that have started and not yet ended, oldest first.
    QList<notices::NoticeSend*> sendsUnderWay() const;

private:
    mutable QMutex m_mutex;
    std::function<QDateTime()> m_clock;
    std::function<QString()> m_guids;
    db::TraceHook m_trace;
    QList<QPointer<notices::NoticeSend>> m_sends;
    QSet<QString> m_noticed;
};

} // namespace vek
