#pragma once

#include "core/datagram.h"
#include "core/db/connection.h"
#include "core/noticewriter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QThread;

namespace vek::notices {

// One send of notices to many people: the notice rows (NoticeWriter's) go into the main catalog in one
// transaction, then each row's show datagram goes to its recipient's address where it is not blank,
// with a short pause after each. Needs no window: the send page and a command-line sender both use it.
//
// The rows are stored on a thread of the send's own, over a connection of its own to the catalog: no
// statement of another page can join the send's transaction, be rolled back with it, or wait on the
// user-interface thread while the send stores. The datagrams go out from the event loop, paced by a
// timer. A send lives on its own, apart from the page that started it, so that hiding or closing the
// window never abandons it; it always ends with `ended`.
class NoticeSend : public QObject {
    Q_OBJECT
public:
    // The pause after each datagram, so that a burst does not overrun the receivers.
    static constexpr int kPauseMs = 3;
    // Notice rows sent to the database per statement batch, all in the one transaction of the send.
    static constexpr int kRowsPerSlice = 25;

    enum class Phase { Storing, Sending };
    Q_ENUM(Phase)

    using Notice = notices::Notice;
    using Recipient = notices::Recipient;

    // `catalog` names the connection and says where the catalog is; the send opens its own. The rows
    // are stored in their order; the datagrams go to `port`.
    NoticeSend(const db::Connection& catalog, QList<Delivery> rows, quint16 port, QObject* parent = nullptr);
    // One notice to each recipient: NoticeWriter::deliveries.
    NoticeSend(const db::Connection& catalog, const Notice& notice, const QList<Recipient>& recipients, quint16 port,
               QObject* parent = nullptr);
    ~NoticeSend() override;

    void start();
    // Brings the send to its end now, for a program that is ending: waits until the rows are committed
    // or rolled back, then sends the remaining datagrams without the pause (a host name's lookup is
    // started, never waited for). `ended` has been emitted when it returns.
    void finishNow();
    // For a program that is ending but keeps its window answering: the datagrams still to go out go
    // without the pause between them, one per turn of the event loop.
    void hurry();
    bool isRunning() const { return m_state != State::Ended && m_state != State::Idle; }
    // The datagrams to host names that got nowhere, as (host, why), in the order the lookups ended.
    QList<QPair<QString, QString>> lookupFailures() const { return m_lookupFailures; }

Q_SIGNALS:
    void progress(vek::notices::NoticeSend::Phase phase, int done, int total);
    // `why` is the driver's or the network's text when it failed.
    void ended(bool ok, const QString& why);

private:
    enum class State { Idle, Storing, Sending, Ended };
    void store(); // on the send's thread
    void storingEnded();
    void sendNext();
    void end(bool ok, const QString& why);
    void endAfterLookups(); // ends a send whose datagrams are all out, failed if one to a host name got nowhere

    QString m_name;
    db::Dialect m_dialect;
    QString m_locator;
    db::TraceHook m_trace;
    QList<Delivery> m_rows;
    quint16 m_port;

    State m_state = State::Idle;
    QThread* m_thread = nullptr;
    bool m_storedOk = false; // written by the send's thread before it finishes
    QString m_storeError;
    QList<QPair<QString, QByteArray>> m_outbox; // address, datagram
    int m_total = 0;
    int m_sent = 0;
    QList<QPair<QString, QString>> m_lookupFailures;
    QTimer m_pace;
    bool m_hurry = false;
    UdpClient m_udp;
};

} // namespace vek::notices
