#include "core/catchup.h"

#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/noticewriter.h"

#if defined(__linux__)
#include <malloc.h>
#endif

namespace vek::notices {

namespace {
const QString kFourBlanks = QStringLiteral("    ");
}

void CatchUp::start(const QList<Row>& unread)
{
    m_started = true;
    m_age.start();
    m_caught.clear();
    m_known.clear();
    for (const Row& r : unread)
        m_known.insert(r.bh);
}

std::optional<CatchUp::Shown> CatchUp::asShown(const QByteArray& datagram)
{
    const auto notice = parseShow(fromGbk(datagram, kTextLimit));
    if (!notice)
        return std::nullopt;
    Shown s;
    s.body = notice->body.startsWith(kFourBlanks) ? notice->body.mid(kFourBlanks.size()) : notice->body;
    // A datagram that reached the limit was cut; at most one double-byte character short of it.
    s.cut = datagram.size() >= kTextLimit - 1;
    return s;
}

void CatchUp::shown(const QByteArray& datagram)
{
    const auto s = asShown(datagram);
    if (!s)
        return;
    m_shown.append(*s);
    while (m_shown.size() > kShownBound)
        m_shown.removeFirst();
}

bool CatchUp::arrivedLate(const QByteArray& datagram)
{
    if (m_caught.isEmpty())
        return false;
    const auto s = asShown(datagram);
    if (!s)
        return false;
    const auto hit = std::find_if(m_caught.begin(), m_caught.end(), [&](const Caught& c) { return matches(*s, c.row); });
    if (hit == m_caught.end())
        return false;
    m_caught.erase(hit);
    return true;
}

bool CatchUp::matches(const Shown& shown, const Row& row)
{
    const QString& text = row.lx == QStringLiteral("请验收") ? row.nr : row.zt;
    if (shown.body == text)
        return true;
    return shown.cut && !shown.body.isEmpty() && text.startsWith(shown.body);
}

QList<QByteArray> CatchUp::check(const QList<Row>& unread, int bound)
{
    QList<QByteArray> popups;
    m_left = 0;
    if (!m_started) {
        start(unread);
        return popups;
    }
    QSet<QString> now;
    now.reserve(unread.size());
    QList<const Row*> fresh;
    for (const Row& r : unread) {
        now.insert(r.bh);
        if (m_known.contains(r.bh))
            continue;
        const auto hit = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown& s) { return matches(s, r); });
        if (hit != m_shown.end())
            m_shown.erase(hit);
        else
            fresh << &r;
    }
    // A burst beyond the bound: the newest pop up, the rest wait in the listing (known from now on,
    // so that no later reading pops them up either).
    const qsizetype first = std::max<qsizetype>(0, fresh.size() - std::max(bound, 0));
    m_left = int(first);
    for (qsizetype i = first; i < fresh.size(); ++i) {
        popups << datagramFor(*fresh[i]);
        m_caught.append({*fresh[i], 0, m_age.elapsed()});
    }
    // Rows read in the meantime leave the listing and the memory; a row never comes back unread.
    m_known = std::move(now);
    for (Shown& s : m_shown)
        ++s.rounds;
    m_shown.removeIf([](const Shown& s) { return s.rounds > kRoundsToWait; });
    const qint64 age = m_age.elapsed();
    for (Caught& c : m_caught)
        ++c.rounds;
    m_caught.removeIf([age](const Caught& c) { return c.rounds > kRoundsToWait && age - c.at > kLateDatagramMs; });
    while (m_caught.size() > kShownBound)
        m_caught.removeFirst();
    return popups;
}

QList<CatchUp::Row> CatchUp::readUnread(db::Query& q, const QString& login)
{
    q.close();
    q.clear();
    // The texts no longer than a datagram can carry of them: enough to match and to pop up, and a burst
    // of long rows costs no more than that.
    q.add(QStringLiteral("select bh,xt,lx,substring(zt,1,%1) as zt,substring(nr,1,%1) as nr from tbl_main ").arg(kTextLimit));
    q.add(QStringLiteral(" where jsrgh =") + db::sqlLiteral(login));
    q.add(QStringLiteral(" and sfcy='否'"));
    q.open();
    QList<Row> rows;
    rows.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        rows.push_back({q.asString(QStringLiteral("bh")), q.asString(QStringLiteral("xt")), q.asString(QStringLiteral("lx")),
                        q.asString(QStringLiteral("zt")), q.asString(QStringLiteral("nr"))});
    q.close();
    if (rows.size() > kTrimAfterRows)
        releaseFreedMemory();
    return rows;
}

void CatchUp::releaseFreedMemory()
{
#if defined(__GLIBC__)
    // The statement's rows were built on the calling thread's heap: what they took goes back to the
    // system now rather than staying with the thread until the next burst.
    malloc_trim(0);
#endif
}

QByteArray CatchUp::datagramFor(const Row& row)
{
    if (row.lx == QStringLiteral("请验收"))
        return NoticeWriter::acceptanceDatagram(row.nr);
    return NoticeWriter::noticeDatagram(row.zt, row.xt);
}

} // namespace vek::notices
