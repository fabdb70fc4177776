#include "core/noticesend.h"

#include "core/db/sqltext.h"
#include "core/db/vekerror.h"

#include <QThread>

namespace vek::notices {

NoticeSend::NoticeSend(const db::Connection& catalog, const Notice& notice, const QList<Recipient>& recipients,
                       quint16 port, QObject* parent)
    : NoticeSend(catalog, NoticeWriter::deliveries(notice, recipients), port, parent)
{
}

NoticeSend::NoticeSend(const db::Connection& catalog, QList<Delivery> rows, quint16 port, QObject* parent)
    : QObject(parent), m_name(catalog.name()), m_dialect(catalog.dialect()), m_locator(catalog.locator()),
      m_trace(catalog.trace()), m_rows(std::move(rows)), m_port(port)
{
    m_pace.setSingleShot(true);
    m_pace.setTimerType(Qt::PreciseTimer);
    connect(&m_pace, &QTimer::timeout, this, &NoticeSend::sendNext);
    // A datagram to a host name goes out once the name is looked up; the send ends when the last
    // lookup has, and a datagram that got nowhere makes its outcome a failure naming the host.
    m_udp.setFailedHook([this](const QString& host, const QString& error) { m_lookupFailures.append({host, error}); });
    m_udp.setSettledHook([this] {
        if (m_state == State::Sending && m_outbox.isEmpty() && !m_pace.isActive())
            endAfterLookups();
    });
}

NoticeSend::~NoticeSend()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void NoticeSend::start()
{
    if (m_state != State::Idle)
        return;
    m_state = State::Storing;
    Q_EMIT progress(Phase::Storing, 0, int(m_rows.size()));
    m_thread = QThread::create([this] { store(); });
    connect(m_thread, &QThread::finished, this, &NoticeSend::storingEnded);
    m_thread->start();
}

// The send's thread: the rows in slices of one transaction, "begin tran" with the first slice and
// "commit tran" with the last; the slices joined by CR LF are the send's one batch. A failure rolls
// the transaction back on this connection, which nothing else uses.
void NoticeSend::store()
{
    db::Connection catalog(m_name, m_dialect, m_locator);
    catalog.setTrace(m_trace); // traced as the catalog it was made from
    const int total = int(m_rows.size());
    try {
        int done = 0;
        do {
            QStringList lines;
            if (done == 0)
                lines << QStringLiteral("begin tran");
            const int end = qMin(total, done + kRowsPerSlice);
            for (int i = done; i < end; ++i)
                lines << NoticeWriter::insertLines(m_rows[i].row);
            if (end == total)
                lines << QStringLiteral("commit tran");
            catalog.execute(lines.join(QStringLiteral("\r\n")));
            done = end;
            if (done < total)
                QMetaObject::invokeMethod(this, [this, done, total] {
                    if (m_state == State::Storing)
                        Q_EMIT progress(Phase::Storing, done, total);
                }, Qt::QueuedConnection);
        } while (done < total);
        m_storedOk = true;
    } catch (const VekError& e) {
        m_storedOk = false;
        m_storeError = e.message();
        try {
            catalog.rollback();
        } catch (const VekError&) {
            // The connection is gone: the server drops the open transaction with it.
        }
    }
    catalog.close();
}

void NoticeSend::storingEnded()
{
    if (m_state != State::Storing)
        return;
    if (!m_storedOk) {
        end(false, m_storeError);
        return;
    }
    for (const Delivery& d : std::as_const(m_rows))
        if (!d.address.trimmed().isEmpty())
            m_outbox.append({d.address.trimmed(), d.datagram});
    m_rows.clear();
    m_total = int(m_outbox.size());
    m_state = State::Sending;
    if (m_outbox.isEmpty()) {
        end(true, {});
        return;
    }
    Q_EMIT progress(Phase::Sending, 0, m_total);
    sendNext();
}

// One datagram, then the pause before the next one (or before the end) runs on the event loop.
void NoticeSend::sendNext()
{
    if (m_state != State::Sending)
        return;
    if (m_outbox.isEmpty()) {
        if (m_udp.pendingLookups() == 0) // else the last lookup's end ends the send
            endAfterLookups();
        return;
    }
    try {
        const auto [address, datagram] = m_outbox.takeFirst();
        m_udp.send(address, m_port, datagram);
    } catch (const VekError& e) {
        end(false, e.message());
        return;
    }
    ++m_sent;
    Q_EMIT progress(Phase::Sending, m_sent, m_total);
    m_pace.start(m_hurry ? 0 : kPauseMs);
}

void NoticeSend::hurry()
{
    m_hurry = true;
    if (m_pace.isActive())
        m_pace.start(0);
}

void NoticeSend::finishNow()
{
    if (m_state == State::Storing) {
        m_thread->wait();
        storingEnded();
    }
    m_pace.stop();
    while (m_state == State::Sending && !m_outbox.isEmpty()) {
        try {
            const auto [address, datagram] = m_outbox.takeFirst();
            m_udp.send(address, m_port, datagram);
            ++m_sent;
        } catch (const VekError& e) {
            end(false, e.message());
            return;
        }
    }
    // Lookups under way are not waited for: their datagrams may go out before the program ends, or not.
    if (m_state == State::Sending)
        endAfterLookups();
}

void NoticeSend::endAfterLookups()
{
    // The first datagram to a host name that got nowhere makes the outcome a failure naming it.
    const QString why = m_lookupFailures.isEmpty() ? QString() : m_lookupFailures.first().second;
    end(why.isEmpty(), why);
}

void NoticeSend::end(bool ok, const QString& why)
{
    m_pace.stop();
    m_state = State::Ended;
    m_outbox.clear();
    m_rows.clear();
    Q_EMIT ended(ok, why);
}

} // namespace vek::notices
