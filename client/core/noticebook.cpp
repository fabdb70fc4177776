#include "core/noticebook.h"

#include "core/U_datamodule.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/system.h"

#include <QDate>

namespace vek::notices {

namespace {

// The columns a record carries, by name.
constexpr struct {
    const char* name;
    QString NoticeRecord::*field;
} kFields[] = {{"bh", &NoticeRecord::bh},       {"xt", &NoticeRecord::xt},       {"lx", &NoticeRecord::lx},
               {"zt", &NoticeRecord::zt},       {"sdwcsj", &NoticeRecord::sdwcsj}, {"nr", &NoticeRecord::nr},
               {"fsr", &NoticeRecord::fsr},     {"fsrgh", &NoticeRecord::fsrgh}, {"jsr", &NoticeRecord::jsr},
               {"jsrgh", &NoticeRecord::jsrgh}, {"fsrq", &NoticeRecord::fsrq},   {"jsrq", &NoticeRecord::jsrq},
               {"sftx", &NoticeRecord::sftx},   {"sfcy", &NoticeRecord::sfcy},   {"bz", &NoticeRecord::bz}};

// The current row of `q` (open, with a current row) as a record.
NoticeRecord recordOf(const db::Query& q)
{
    NoticeRecord r;
    for (const auto& f : kFields) {
        const QString column = QString::fromLatin1(f.name);
        if (q.hasField(column))
            r.*f.field = q.asString(column);
    }
    return r;
}

// Every row of an open query, its current row left where it was.
QList<NoticeRecord> recordsOf(db::Query& q)
{
    QList<NoticeRecord> out;
    out.reserve(q.recordCount());
    const int keep = q.recNo();
    for (q.first(); !q.eof(); q.next())
        out.push_back(recordOf(q));
    if (keep > 0)
        q.setRecNo(keep);
    return out;
}

} // namespace

NoticeBook::NoticeBook(TDataModule1& dm) : m_dm(dm), m_listing(&dm.ADOConnection1)
{
}

QString NoticeBook::login() const
{
    return m_dm.cur_user.cur_yhm;
}

QStringList NoticeBook::defaultListingLines(const QString& login)
{
    return {QStringLiteral("select * from tbl_main "), QStringLiteral(" where jsrgh =") + db::sqlLiteral(login),
            QStringLiteral(" and sfcy='否'"), QStringLiteral(" order by fsrq desc")};
}

QStringList NoticeBook::filteredListingLines(const QString& login, const QString& system, Read read)
{
    const QString yhm = db::sqlLiteral(login);
    QString filter;
    if (!system.isEmpty())
        filter = QStringLiteral(" and xt = ") + db::sqlLiteral(system);
    if (read != Read::All)
        filter += QStringLiteral(" and sfcy = ") +
                  db::sqlLiteral(read == Read::Read ? QStringLiteral("是") : QStringLiteral("否"));
    return {QStringLiteral("select * from (select * from tbl_main where jsrgh = (select oayhm from tbl_dzb where vekyhm=") +
                yhm + QStringLiteral(")"),
            QStringLiteral(" union select * from tbl_main where jsrgh =") + yhm + QStringLiteral(") tmp "),
            QStringLiteral(" where 1=1 "), filter, QStringLiteral(" order by fsrq desc")};
}

void NoticeBook::setDefaultListing()
{
    m_listing.close();
    m_records.clear();
    m_listing.setLines(defaultListingLines(login()));
}

void NoticeBook::setFilteredListing(const QString& system, Read read)
{
    m_listing.close();
    m_records.clear();
    m_listing.setLines(filteredListingLines(login(), system, read));
}

void NoticeBook::open()
{
    m_records.clear();
    m_listing.open(); // empty when it throws
    m_records = recordsOf(m_listing);
}

int NoticeBook::current() const
{
    return m_listing.recNo();
}

void NoticeBook::setCurrent(int record)
{
    m_listing.setRecNo(record);
}

NoticeRecord NoticeBook::currentRecord() const
{
    const int at = current();
    return at > 0 && at <= m_records.size() ? m_records.at(at - 1) : NoticeRecord();
}

QList<NoticeRecord> NoticeBook::unread()
{
    db::Query q(&m_dm.ADOConnection1);
    q.setLines(defaultListingLines(login()));
    q.open();
    return recordsOf(q);
}

bool NoticeBook::requestEquipmentUpdate()
{
    db::Query q(&m_dm.ADOConnection1);
    q.add(QStringLiteral("select * from tbl_main "));
    q.add(QStringLiteral(" where jsrgh =") + db::sqlLiteral(login()));
    q.add(QStringLiteral(" and xt = '设备管理缺陷'"));
    q.add(QStringLiteral(" and sfcy = '否'"));
    q.open();
    if (q.recordCount() == 0)
        return false;
    const Settings& s = m_dm.settings();
    m_udp.send(s.updateHost, s.port, updateDatagram(login()));
    return true;
}

bool NoticeBook::markCurrentRead()
{
    if (m_records.isEmpty())
        return false;
    const int record = current();
    db::Query q(&m_dm.ADOConnection1);
    q.add(QStringLiteral("update tbl_main "));
    q.add(QStringLiteral(" set sfcy = '是' "));
    q.add(QStringLiteral(" where bh =") + db::sqlLiteral(currentRecord().bh));
    q.execute();
    open();
    if (record + 1 <= count())
        setCurrent(record + 1);
    return true;
}

NoticeBook::Reply NoticeBook::reply(const QString& text, const std::function<void()>& stored)
{
    // A reply with a character that GBK cannot carry is refused before anything is stored; a long one is
    // stored whole, and its datagram carries what the receiver reads of it.
    if (const QString refused = NoticeWriter::refusal(text, QStringLiteral("回复内容")); !refused.isEmpty())
        return {Reply::Status::Refused, refused, {}};
    const QString guid = m_dm.workstation().newGuid();
    if (guid.isEmpty())
        return {Reply::Status::NoGuid, QString(), {}};
    const NoticeRecord to = currentRecord();
    const NoticeRow row = NoticeWriter::replyRow(guid, text, {to.fsr, to.fsrgh, to.jsr, to.jsrgh},
                                                 m_dm.workstation().today().toString(QStringLiteral("yyyy-MM-dd")));
    try {
        db::Query insert(&m_dm.ADOConnection1);
        insert.setLines(NoticeWriter::insertLines(row));
        insert.execute();
    } catch (const VekError& e) {
        return {Reply::Status::NotStored, e.message(), row};
    }
    if (stored)
        stored();
    try {
        db::Query sender(&m_dm.ADOConnection1);
        sender.add(QStringLiteral("select * from tbl_dzb "));
        sender.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(to.fsrgh));
        sender.open();
        const QString zxip = sender.asString(QStringLiteral("zxip"));
        if (!zxip.isEmpty())
            m_udp.send(zxip, m_dm.settings().port, NoticeWriter::replyDatagram(text));
    } catch (const VekError& e) {
        return {Reply::Status::Stored, e.message(), row};
    }
    return {Reply::Status::Stored, QString(), row};
}

} // namespace vek::notices
