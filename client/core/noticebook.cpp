/*
 * Keeps the current user's notice listing of tbl_main. Static builders produce the listing
 * statements, fetch sends them, and each row is converted field by field into a NoticeRecord held
 * in m_records, with a 1-based current position. Setting a listing clears the rows; open, or
 * openLater on the data module's worker, fills them again. Marking read and replying act on the
 * current record, and every statement goes to the data module's ADOConnection1. The Later variants
 * run the same statements as worker jobs and change the book only in their completion callbacks.
 */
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
    // Each entry pairs a column name with a pointer to the NoticeRecord member it fills, so
    // recordOf fills every member in one loop through r.*f.field; a member without an entry here
    // stays empty.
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
        // Columns the query did not select are skipped, so their members keep the empty string.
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
    // The position is saved because the loop leaves the cursor at eof; a value of 0 or below is
    // not restored, which leaves the query at its end.
    const int keep = q.recNo();
    for (q.first(); !q.eof(); q.next())
        out.push_back(recordOf(q));
    if (keep > 0)
        q.setRecNo(keep);
    return out;
}

} // namespace

NoticeBook::NoticeBook(TDataModule1& dm) : m_dm(dm)
{
}

QString NoticeBook::login() const
{
    return m_dm.cur_user.cur_yhm;
}

QStringList NoticeBook::defaultListingLines(const QString& login)
{
    // Only unread rows (sfcy '否') addressed to the login name itself are listed; each piece
    // carries its own spaces so the pieces read as one statement.
    return {QStringLiteral("select * from tbl_main "), QStringLiteral(" where jsrgh =") + db::sqlLiteral(login),
            QStringLiteral(" and sfcy='否'"), QStringLiteral(" order by fsrq desc")};
}

QStringList NoticeBook::filteredListingLines(const QString& login, const QString& system, Read read)
{
    const QString yhm = db::sqlLiteral(login);
    QString filter;
    // With an empty system no xt condition is added, and the read condition is appended with += to
    // an empty filter; "" with Read::All gives an empty filter piece and every row of the union.
    if (!system.isEmpty())
        filter = QStringLiteral(" and xt = ") + db::sqlLiteral(system);
    if (read != Read::All)
        filter += QStringLiteral(" and sfcy = ") +
                  db::sqlLiteral(read == Read::Read ? QStringLiteral("是") : QStringLiteral("否"));
    // The union takes the rows addressed to the OA name that tbl_dzb maps the login to and the
    // rows addressed to the login itself, dropping identical rows. "where 1=1" lets the filter,
    // which starts with " and", follow whether it is empty or not.
    return {QStringLiteral("select * from (select * from tbl_main where jsrgh = (select oayhm from tbl_dzb where vekyhm=") +
                yhm + QStringLiteral(")"),
            QStringLiteral(" union select * from tbl_main where jsrgh =") + yhm + QStringLiteral(") tmp "),
            QStringLiteral(" where 1=1 "), filter, QStringLiteral(" order by fsrq desc")};
}

QStringList NoticeBook::equipmentLines(const QString& login)
{
    // Uses the same recipient test as the default listing, narrowed to the equipment-defect system
    // and left unordered, since callers only test it for emptiness.
    return {QStringLiteral("select * from tbl_main "), QStringLiteral(" where jsrgh =") + db::sqlLiteral(login),
            QStringLiteral(" and xt = '设备管理缺陷'"), QStringLiteral(" and sfcy = '否'")};
}

QStringList NoticeBook::markReadLines(const QString& bh)
{
    // Matches by bh alone, so every row with that number is marked, whatever its recipient.
    return {QStringLiteral("update tbl_main "), QStringLiteral(" set sfcy = '是' "), QStringLiteral(" where bh =") + db::sqlLiteral(bh)};
}

QList<NoticeRecord> NoticeBook::fetch(db::Connection& connection, const QStringList& lines)
{
    db::Query q(&connection);
    q.setLines(lines);
    q.open();
    // The query is a local bound to the given connection, so worker jobs can call this without
    // touching the book's state.
    return recordsOf(q);
}

void NoticeBook::setRecords(QList<NoticeRecord> records)
{
    m_records = std::move(records);
    // The first row becomes current whenever there are rows; this is the only way current()
    // becomes 0, since setCurrent rejects 0.
    m_current = m_records.isEmpty() ? 0 : 1;
}

void NoticeBook::setDefaultListing()
{
    // The old rows are dropped so they are never shown under the new statement before open runs.
    setRecords({});
    m_lines = defaultListingLines(login());
}

void NoticeBook::setFilteredListing(const QString& system, Read read)
{
    setRecords({});
    m_lines = filteredListingLines(login(), system, read);
}

void NoticeBook::open()
{
    setRecords({});
    setRecords(fetch(m_dm.ADOConnection1, m_lines)); // empty when it throws
}

int NoticeBook::current() const
{
    return m_current;
}

void NoticeBook::setCurrent(int record)
{
    // Rows are numbered 1 to count(): with 3 rows, both 0 and 4 throw and the current row stays as
    // it was.
    if (record < 1 || record > m_records.size())
        throw VekError(QStringLiteral("Record %1 not found").arg(record));
    m_current = record;
}

NoticeRecord NoticeBook::currentRecord() const
{
    const int at = current();
    // Turns the 1-based position into a list index: with current 2, the record at index 1 is
    // returned.
    return at > 0 && at <= m_records.size() ? m_records.at(at - 1) : NoticeRecord();
}

QList<NoticeRecord> NoticeBook::unread()
{
    // Builds its own query, so m_lines, m_records and m_current are left untouched.
    return fetch(m_dm.ADOConnection1, defaultListingLines(login()));
}

bool NoticeBook::requestEquipmentUpdate()
{
    // The rows are read only to test for emptiness; a throw here comes before any datagram is
    // sent.
    if (fetch(m_dm.ADOConnection1, equipmentLines(login())).isEmpty())
        return false;
    const Settings& s = m_dm.settings();
    m_udp.send(s.updateHost, s.port, updateDatagram(login()));
    return true;
}

bool NoticeBook::markCurrentRead()
{
    if (m_records.isEmpty())
        return false;
    // The position is taken now because open() resets current to 1.
    const int record = current();
    db::Query q(&m_dm.ADOConnection1);
    q.setLines(markReadLines(currentRecord().bh));
    q.execute();
    // If this re-read throws, the update has already run and the listing is left empty.
    open();
    // With five rows, current 3, in an unread listing, four rows come back; 4 <= 4, so row 4
    // becomes current. With current 5 of five, 6 > 4, so the first row stays current.
    if (record + 1 <= count())
        setCurrent(record + 1);
    return true;
}

std::optional<NoticeBook::Reply> NoticeBook::refuseReply(const QString& text, NoticeRow& row)
{
    // A reply with a character that GBK cannot carry is refused before anything is stored; a long one is
    // stored whole, and its datagram carries what the receiver reads of it.
    if (const QString refused = NoticeWriter::refusal(text, QStringLiteral("回复内容")); !refused.isEmpty())
        return Reply{Reply::Status::Refused, refused, {}};
    // The guid becomes the reply's bh; a blank one stops the reply before any row is built.
    const QString guid = m_dm.workstation().newGuid();
    if (guid.isEmpty())
        return Reply{Reply::Status::NoGuid, QString(), {}};
    const NoticeRecord to = currentRecord();
    // The notice's recipient and sender are passed as they stand; replyRow swaps them so the reply
    // goes from this user back to the sender.
    row = NoticeWriter::replyRow(guid, text, {to.fsr, to.fsrgh, to.jsr, to.jsrgh},
                                 m_dm.workstation().today().toString(QStringLiteral("yyyy-MM-dd")));
    // nullopt means the row was filled through the out parameter and the reply may go on.
    return std::nullopt;
}

void NoticeBook::insertReply(TDataModule1& dm, const NoticeRow& row)
{
    db::Query insert(&dm.ADOConnection1);
    insert.setLines(NoticeWriter::insertLines(row));
    insert.execute();
}

QString NoticeBook::senderAddress(TDataModule1& dm, const QString& senderLogin)
{
    db::Query sender(&dm.ADOConnection1);
    sender.add(QStringLiteral("select * from tbl_dzb "));
    sender.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(senderLogin));
    sender.open();
    // Only zxip of the query's current row after open is read.
    return sender.asString(QStringLiteral("zxip"));
}

NoticeBook::Reply NoticeBook::announceReply(const NoticeRow& row, const QString& zxip, const QString& text)
{
    try {
        // A blank address sends nothing, and the reply still counts as Stored with no message.
        if (!zxip.isEmpty())
            m_udp.send(zxip, m_dm.settings().port, NoticeWriter::replyDatagram(text));
    } catch (const VekError& e) {
        // A failed send does not undo the stored row, so the status stays Stored and only the
        // message carries the failure.
        return {Reply::Status::Stored, e.message(), row};
    }
    return {Reply::Status::Stored, QString(), row};
}

NoticeBook::Reply NoticeBook::reply(const QString& text, const std::function<void()>& stored)
{
    NoticeRow row;
    // A value here is Refused or NoGuid; in either case nothing has been executed.
    if (std::optional<Reply> refused = refuseReply(text, row))
        return *refused;
    try {
        insertReply(m_dm, row);
    } catch (const VekError& e) {
        // NotStored still returns the built row so the caller can show what was tried.
        return {Reply::Status::NotStored, e.message(), row};
    }
    if (stored)
        stored();
    QString zxip;
    try {
        // The address is looked up for the sender's login (fsrgh) of the record current now, after
        // stored() has run; a failure leaves the reply Stored.
        zxip = senderAddress(m_dm, currentRecord().fsrgh);
    } catch (const VekError& e) {
        return {Reply::Status::Stored, e.message(), row};
    }
    return announceReply(row, zxip, text);
}

void NoticeBook::openLater(QObject* context, std::function<void(const QString&)> done)
{
    // dm is captured by reference and the lines by copy, so the job sends the statement as it was
    // at this call even if setFilteredListing later replaces m_lines.
    TDataModule1& dm = m_dm;
    m_dm.worker().run<QList<NoticeRecord>>(
        context, [&dm, lines = m_lines] { return fetch(dm.ADOConnection1, lines); },
        [this, done = std::move(done)](db::Outcome<QList<NoticeRecord>> listed) {
            // A failed job empties the listing, as open() does, before done receives the error
            // text.
            setRecords(listed.ok() ? std::move(*listed.value) : QList<NoticeRecord>());
            done(listed.error);
        });
}

void NoticeBook::requestEquipmentUpdateLater(QObject* context, std::function<void(const QString&)> done)
{
    TDataModule1& dm = m_dm;
    // The login is fixed at call time, so both the check and the datagram name the same user.
    const QString who = login();
    m_dm.worker().run<bool>(
        context, [&dm, who] { return !fetch(dm.ADOConnection1, equipmentLines(who)).isEmpty(); },
        [this, who, done = std::move(done)](db::Outcome<bool> waiting) {
            // The datagram goes out here on the context's thread, after the worker's check has
            // returned.
            if (!waiting.ok())
                return done(waiting.error);
            try {
                if (*waiting.value)
                    m_udp.send(m_dm.settings().updateHost, m_dm.settings().port, updateDatagram(who));
            } catch (const VekError& e) {
                return done(e.message());
            }
            done(QString());
        });
}

void NoticeBook::markCurrentReadLater(QObject* context, std::function<void(bool, const QString&)> done)
{
    // On an empty listing, done runs at once with false and no error, and nothing is sent.
    if (m_records.isEmpty())
        return done(false, QString());
    // The mark and the listing after it in one job; a failed mark leaves the listing as it was, a failed
    // listing leaves it empty.
    struct Marked {
        bool updated = false;
        QList<NoticeRecord> rows;
        QString error;
    };
    // The position and bh are fixed now; the callback advances from this position even if the
    // current row changed meanwhile.
    const int record = current();
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Marked>(
        context,
        [&dm, bh = currentRecord().bh, lines = m_lines] {
            Marked m;
            db::Query q(&dm.ADOConnection1);
            q.setLines(markReadLines(bh));
            q.execute();
            // updated is set only once execute has returned; a throw from the update leaves the
            // job without a value, and setRecords is not reached.
            m.updated = true;
            try {
                m.rows = fetch(dm.ADOConnection1, lines);
            } catch (const VekError& e) {
                m.error = e.message();
            }
            return m;
        },
        [this, record, done = std::move(done)](db::Outcome<Marked> marked) {
            if (!marked.ok())
                return done(false, marked.error);
            // The rows replace the listing even when the re-read failed, in which case they are
            // empty.
            setRecords(std::move(marked.value->rows));
            if (!marked.value->error.isEmpty())
                return done(true, marked.value->error);
            if (record + 1 <= count())
                setCurrent(record + 1);
            done(true, QString());
        });
}

void NoticeBook::replyLater(const QString& text, QObject* context, std::function<void()> stored,
                            std::function<void(const Reply&)> done)
{
    NoticeRow row;
    // The refusal and guid checks run on the calling thread, and when they stop the reply, done
    // runs before this call returns.
    if (std::optional<Reply> refused = refuseReply(text, row))
        return done(*refused);
    TDataModule1& dm = m_dm;
    // The sender is fixed before the insert, so the announcement goes to the sender of the notice
    // current at this call.
    const QString sender = currentRecord().fsrgh;
    m_dm.worker().run<bool>(
        context, [&dm, row] { return insertReply(dm, row), true; },
        [this, &dm, context, row, text, sender, stored = std::move(stored), done = std::move(done)](db::Outcome<bool> inserted) {
            if (!inserted.ok())
                return done(Reply{Reply::Status::NotStored, inserted.error, row});
            if (stored)
                stored();
            // The address lookup is a second job started only after the insert succeeded, so no
            // lookup is made for an unstored reply.
            m_dm.worker().run<QString>(
                context, [&dm, sender] { return senderAddress(dm, sender); },
                [this, row, text, done](db::Outcome<QString> zxip) {
                    // A failed lookup still reports Stored, with the lookup's error as the
                    // message.
                    done(zxip.ok() ? announceReply(row, *zxip.value, text) : Reply{Reply::Status::Stored, zxip.error, row});
                });
        });
}

} // namespace vek::notices
