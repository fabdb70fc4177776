#include "core/catchup.h"

#include "core/db/query.h"
#include "core/db/sqltext.h"

namespace vek::notices {

namespace {
const QString kFourBlanks = QStringLiteral("    ");
}

void CatchUp::start(const QList<Row>& unread)
{
    m_started = true;
    m_known.clear();
    for (const Row& r : unread)
        m_known.insert(r.bh);
}

void CatchUp::shown(const QByteArray& datagram)
{
    const auto notice = parseShow(fromGbk(datagram, kTextLimit));
    if (!notice)
        return;
    Shown s;
    s.body = notice->body.startsWith(kFourBlanks) ? notice->body.mid(kFourBlanks.size()) : notice->body;
    // A datagram that reached the limit was cut; at most one double-byte character short of it.
    s.cut = datagram.size() >= kTextLimit - 1;
    m_shown.append(s);
    while (m_shown.size() > kShownBound)
        m_shown.removeFirst();
}

bool CatchUp::matches(const Shown& shown, const Row& row) const
{
    const QString& text = row.lx == QStringLiteral("请验收") ? row.nr : row.zt;
    if (shown.body == text)
        return true;
    return shown.cut && !shown.body.isEmpty() && text.startsWith(shown.body);
}

QList<QByteArray> CatchUp::check(const QList<Row>& unread)
{
    QList<QByteArray> popups;
    if (!m_started) {
        start(unread);
        return popups;
    }
    QSet<QString> now;
    for (const Row& r : unread) {
        now.insert(r.bh);
        if (m_known.contains(r.bh))
            continue;
        const auto hit = std::find_if(m_shown.begin(), m_shown.end(), [&](const Shown& s) { return matches(s, r); });
        if (hit != m_shown.end())
            m_shown.erase(hit);
        else
            popups << datagramFor(r);
    }
    // Rows read in the meantime leave the listing and the memory; a row never comes back unread.
    m_known = std::move(now);
    for (Shown& s : m_shown)
        ++s.rounds;
    m_shown.removeIf([](const Shown& s) { return s.rounds > kRoundsToWait; });
    return popups;
}

QList<CatchUp::Row> CatchUp::readUnread(db::Query& q, const QString& login)
{
    q.close();
    q.clear();
    q.add(QStringLiteral("select bh,xt,lx,zt,nr from tbl_main "));
    q.add(QStringLiteral(" where jsrgh =") + db::sqlLiteral(login));
    q.add(QStringLiteral(" and sfcy='否'"));
    q.open();
    QList<Row> rows;
    rows.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        rows.push_back({q.asString(QStringLiteral("bh")), q.asString(QStringLiteral("xt")), q.asString(QStringLiteral("lx")),
                        q.asString(QStringLiteral("zt")), q.asString(QStringLiteral("nr"))});
    q.close();
    return rows;
}

QByteArray CatchUp::datagramFor(const Row& row)
{
    if (row.lx == QStringLiteral("请验收"))
        return showDatagram(QStringLiteral("消息"), QStringLiteral("缺陷验收"), row.nr);
    // A system's name is a stored value: a "|" in it would move the fields of the datagram.
    QString heading = row.xt;
    heading.replace(QLatin1Char('|'), QChar(0xFF5C));
    return showDatagram(QStringLiteral("通知"), heading, row.zt);
}

} // namespace vek::notices
