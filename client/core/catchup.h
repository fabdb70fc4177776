#pragma once

#include "core/datagram.h"

namespace vek::db {
class Query;
}

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vek::notices {

// Catch-up of notices whose datagram never came: a lost datagram, or a row that another system wrote
// without one. The client reads the user's unread rows every so often; each row that appeared since
// the last reading and got no pop-up in this session is popped up as if its datagram had arrived.
// A row is popped up at most once, and a row whose datagram did arrive is not popped up again.
class CatchUp {
public:
    // An unread notice row as the listing reads it.
    struct Row {
        QString bh; // the notice id
        QString xt; // the system
        QString lx; // the notice type
        QString zt; // the subject
        QString nr; // the content
    };

    // The first reading of the session: what waits already is in the browser's listing and is not
    // popped up.
    void start(const QList<Row>& unread);
    bool started() const { return m_started; }

    // A show datagram was popped up (its bytes as received).
    void shown(const QByteArray& datagram);

    // A show datagram arrived (its bytes as received): true when it announces a row that a reading
    // already popped up because its datagram was late (a large send's last datagrams trail its rows
    // by seconds). The caller pops it up no more; each popped-up row absorbs one such datagram.
    bool arrivedLate(const QByteArray& datagram);

    // A later reading: the datagrams to pop up, one per row that appeared since the last reading and
    // got no pop-up, at most `bound` of them: when more rows appeared at once (another system wrote a
    // burst), the newest `bound` pop up, in the order read so that the newest comes last, and the
    // others stay in the browser's listing only (leftInListing() tells how many). Rows that were read
    // in the meantime are forgotten.
    QList<QByteArray> check(const QList<Row>& unread, int bound = kShownBound);
    // How many new rows the last reading left to the listing without a pop-up.
    int leftInListing() const { return m_left; }

    // The user's unread notices, the rows of the browser's listing: one light query on `q`.
    // A reading of more rows than kTrimAfterRows gives the memory its statement took back to the
    // system (a burst of many thousand rows would otherwise stay with the reading thread's heap).
    static QList<Row> readUnread(db::Query& q, const QString& login);
    static constexpr int kTrimAfterRows = 1000;

    // The datagram the row's own sender sends: a request for acceptance shows the content under
    // "缺陷验收", any other notice its subject under the name of its system.
    static QByteArray datagramFor(const Row& row);

    // How many reading rounds a datagram that matched no row waits for its row before it is forgotten
    // (a row written after its datagram, by a system that does it in that order).
    static constexpr int kRoundsToWait = 2;
    // Bounds what a flood of datagrams can make the catch-up remember.
    static constexpr int kShownBound = 2000;
    // How long a row popped up by a reading waits for its late datagram: at least this long and
    // kRoundsToWait readings, whichever is later.
    static constexpr qint64 kLateDatagramMs = 120'000;

private:
    static void releaseFreedMemory();
    struct Shown {
        QString body; // without the four blanks the pop-up puts first
        bool cut = false; // the datagram filled what a receiver reads: its body may be the text's start
        int rounds = 0;
    };
    struct Caught {
        Row row;
        int rounds = 0;
        qint64 at = 0; // m_age when it was popped up
    };
    static std::optional<Shown> asShown(const QByteArray& datagram);
    static bool matches(const Shown& shown, const Row& row);

    bool m_started = false;
    int m_left = 0;
    QSet<QString> m_known; // ids of rows seen in a reading, popped up or not
    QList<Shown> m_shown;  // datagrams popped up and not yet matched to a row
    QList<Caught> m_caught; // rows a reading popped up whose datagram has not come (yet)
    QElapsedTimer m_age;
};

} // namespace vek::notices
