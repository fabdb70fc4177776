/*
 * Closes a waiting equipment defect. When the defect has an sbdm value, it also files an
 * acceptance request notice for the unit's shift account and signals that account with a datagram.
 * loadFrom() reads the waiting defect. eliminateSteps() runs the statements in order: the staff
 * look-up, the guarded close, then requestAcceptance(). It returns Steps whose address is set only
 * once the notice row is stored. announce() sends the datagram afterwards on the calling thread.
 * The blocking and …Later forms share eliminateSteps and differ only in where it runs and where
 * the GUID and time come from.
 */
#include "core/elimination.h"

#include "core/U_datamodule.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "core/noticewriter.h"
#include "platform/system.h"

#include <QDateTime>

namespace vek::defects {

namespace {

// Quotes a value and appends a separator, for the entries of the update's SET list.
QString literalLine(const QString& value, const QString& end = QStringLiteral(","))
{
    return db::sqlLiteral(value) + end;
}

} // namespace

Elimination::Elimination(TDataModule1& dm) : m_dm(dm) {}

Elimination::Loaded Elimination::loadFrom(TDataModule1& dm, const QString& flawCode)
{
    Loaded loaded;
    try {
        db::Query q(&dm.ADOConnectionJXB);
        q.add(QStringLiteral("select * from t_equip_flaw "));
        q.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flawCode));
        // Only defects in state 20 are loaded; an unknown code or another state returns Loaded as
        // default-constructed.
        q.add(QStringLiteral(" and f_state=20"));
        q.open();
        if (q.isEmpty())
            return loaded;
        WaitingDefect& d = loaded.defect;
        d.equipCode = q.asString(QStringLiteral("EQUIP_CODE"));
        d.callTime = q.asString(QStringLiteral("F_CALL_TIME"));
        d.equipLevel = q.asString(QStringLiteral("F_EQUIP_LEVEL"));
        d.detail = q.asString(QStringLiteral("F_DETAIL_EXTEND"));
        d.findMan = q.asString(QStringLiteral("F_FIND_MAN"));
        d.findTeam = q.asString(QStringLiteral("F_FIND_TEAM"));
        d.callMan = q.asString(QStringLiteral("F_CALL_MAN"));
        d.callTeam = q.asString(QStringLiteral("F_CALL_TEAM"));
        // The sbdm column may be absent from the result, and hasSbdm records that so
        // eliminateSteps can refuse the request without reading a missing field.
        d.hasSbdm = q.hasField(QStringLiteral("sbdm"));
        if (d.hasSbdm)
            d.sbdm = q.asString(QStringLiteral("sbdm"));
        loaded.status = Loaded::Status::Waiting;
    } catch (const VekError& e) {
        return {Loaded::Status::Failed, WaitingDefect(), e.message()};
    }
    return loaded;
}

Elimination::Loaded Elimination::load(const QString& flawCode)
{
    return loadFrom(m_dm, flawCode);
}

void Elimination::loadLater(const QString& flawCode, QObject* context, std::function<void(const Loaded&)> done)
{
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Loaded>(
        context, [&dm, flawCode] { return loadFrom(dm, flawCode); },
        [done = std::move(done)](db::Outcome<Loaded> loaded) {
            done(loaded.ok() ? *loaded.value : Loaded{Loaded::Status::Failed, WaitingDefect(), loaded.error});
        });
}

Elimination::Steps Elimination::eliminateSteps(TDataModule1& dm, const rryxx& user, const QString& flawCode,
                                               const WaitingDefect& defect, const QString& staff, const QString& note,
                                               const std::function<QString()>& newId,
                                               const std::function<QDateTime()>& now)
{
    Steps steps;
    Result& result = steps.result;

    // The eliminator and the team (the parent entry of the directory) he belongs to.
    QString eliminator, team;
    try {
        db::Query q(&dm.ADOConnection1);
        // The team is the directory entry whose code is the person's code without its last two
        // characters: 01020304 gives entry 010203.
        q.add(QStringLiteral("select code,name,rycode,(select name from table_zd where code = "
                             "substring(tt.code,1,len(tt.code)-2)) as bz from table_zd tt where rycode = ") +
              db::sqlLiteral(staff));
        q.open();
        // An unknown staff number returns with only the message set, before anything is written;
        // the status stays at Result's default.
        if (q.isEmpty()) {
            result.message = QStringLiteral("人员信息不正确！");
            return steps;
        }
        eliminator = q.asString(QStringLiteral("name"));
        team = q.asString(QStringLiteral("bz"));
    } catch (const VekError& e) {
        result.status = Result::Status::Failed;
        result.error = e.message();
        return steps;
    }

    db::Query close(&dm.ADOConnectionJXB);
    close.add(QStringLiteral("update t_equip_flaw set "));
    close.add(QStringLiteral("f_handle_man=") + literalLine(eliminator));
    close.add(QStringLiteral("f_handle_detail=") + literalLine(note));
    // The close writes state 70 with the server's sysdate. The extra f_state=20 condition below
    // makes the update touch no row once the defect has left the waiting state.
    close.add(QStringLiteral("f_handle_time=sysdate,"));
    close.add(QStringLiteral("f_state=70,"));
    close.add(QStringLiteral("f_handle_result='1',"));
    close.add(QStringLiteral("f_handle_team=") + db::sqlLiteral(team));
    close.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flawCode));
    close.add(QStringLiteral(" and f_state=20"));
    try {
        close.execute();
    } catch (const VekError& e) {
        result.status = Result::Status::NotClosed;
        result.message = QStringLiteral("消缺失败！");
        result.error = e.message();
        return steps;
    }
    // The defect no longer waits (an earlier click, or someone else closed it meanwhile): there is
    // nothing to accept, and no second request is stored. The user is told where it stands.
    if (close.rowsAffected() == 0) {
        result.status = Result::Status::NotWaiting;
        result.message = noLongerWaiting(dm, flawCode);
        return steps;
    }
    // The defect is already closed at this point; NoRequest only says that no unit, and so no
    // acceptance request, can be derived.
    if (!defect.hasSbdm) {
        result.status = Result::Status::NoRequest;
        result.message = QStringLiteral("消缺失败！");
        return steps;
    }
    requestAcceptance(dm, user, defect, steps, newId, now);
    return steps;
}

Elimination::Result Elimination::eliminate(const QString& flawCode, const WaitingDefect& defect, const QString& staff,
                                           const QString& note)
{
    // The checks come before any statement, so a refusal sends nothing.
    if (staff.isEmpty() || note.isEmpty())
        return {Result::Status::Refused, QStringLiteral("消缺人及消缺说明不能为空！"), {}, {}};
    const Workstation& workstation = m_dm.workstation();
    // In the blocking form the GUID and time are taken from the workstation only when
    // requestAcceptance reaches them.
    Steps steps = eliminateSteps(
        m_dm, m_dm.cur_user, flawCode, defect, staff, note, [&workstation] { return workstation.newGuid(); },
        [&workstation] { return workstation.now(); });
    announce(defect, steps);
    return steps.result;
}

void Elimination::eliminateLater(const QString& flawCode, const WaitingDefect& defect, const QString& staff,
                                 const QString& note, QObject* context, std::function<void(const Result&)> done)
{
    if (staff.isEmpty() || note.isEmpty())
        return done({Result::Status::Refused, QStringLiteral("消缺人及消缺说明不能为空！"), {}, {}});
    // The notice's GUID and time are taken here, on the workstation's own thread, for the notice the
    // statements may write.
    const QString id = m_dm.workstation().newGuid();
    const QDateTime now = m_dm.workstation().now();
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Steps>(
        context,
        [&dm, user = m_dm.cur_user, flawCode, defect, staff, note, id, now] {
            return eliminateSteps(
                dm, user, flawCode, defect, staff, note, [id] { return id; }, [now] { return now; });
        },
        [this, defect, done = std::move(done)](db::Outcome<Steps> steps) {
            if (!steps.ok())
                return done({Result::Status::Failed, {}, steps.error, {}});
            announce(defect, *steps.value);
            done(steps.value->result);
        });
}

QString Elimination::noLongerWaiting(TDataModule1& dm, const QString& flawCode)
{
    QString state, man;
    try {
        db::Query q(&dm.ADOConnectionJXB);
        q.add(QStringLiteral("select f_state,f_handle_man from t_equip_flaw "));
        q.add(QStringLiteral(" where f_code = ") + db::sqlLiteral(flawCode));
        q.open();
        if (!q.isEmpty()) {
            state = q.asString(QStringLiteral("f_state"));
            man = q.asString(QStringLiteral("f_handle_man"));
        }
    } catch (const VekError&) {
        // A failed read leaves state empty, which selects the generic not-waiting text.
        state.clear();
    }
    // State 70 is the closed state that eliminateSteps writes; when the row names who closed it,
    // that name goes into the text.
    if (state == QLatin1String("70"))
        return man.isEmpty() ? QStringLiteral("该缺陷已经消除，不能重复消缺！")
                             : QStringLiteral("该缺陷已由%1消除，不能重复消缺！").arg(man);
    return QStringLiteral("该缺陷已不是待消缺状态，未作处理！");
}

void Elimination::requestAcceptance(TDataModule1& dm, const rryxx& user, const WaitingDefect& defect, Steps& steps,
                                    const std::function<QString()>& newId, const std::function<QDateTime()>& now)
{
    Result& result = steps.result;
    result.status = Result::Status::Eliminated;
    result.message = QStringLiteral("消缺成功！");

    // The first two characters of the equipment code name the unit; its shift account ends in that
    // number. Anything that goes wrong here leaves the defect closed without a request.
    bool numeric = false;
    // The unit is parsed from the first two characters: sbdm starting "03" gives unit 3 and number
    // "3". A non-numeric prefix returns with the status still Eliminated and no request.
    const int unit = defect.sbdm.left(2).toInt(&numeric, 10);
    if (!numeric)
        return;
    const QString number = QString::number(unit);

    QString name, login, address;
    try {
        db::Query q(&dm.ADOConnection1);
        // Only the first matching row is used. When none matches, name, login and address stay
        // empty; the notice is still written, and announce later sends nothing.
        q.add(QStringLiteral("SELECT * FROM tbl_dzb WHERE (rylb = 'J') AND (SUBSTRING(vekyhm, LEN(vekyhm), 1) = ") +
              db::sqlLiteral(number) + QStringLiteral(") "));
        q.open();
        if (!q.isEmpty()) {
            name = q.asString(QStringLiteral("name"));
            login = q.asString(QStringLiteral("vekyhm"));
            address = q.asString(QStringLiteral("zxip"));
        }
    } catch (const VekError& e) {
        // A failure here keeps the status Eliminated: the defect stays closed and only the request
        // is missing, which is reported through requestError.
        result.requestError = e.message();
        return;
    }

    const QString id = newId();
    if (id.isEmpty()) {
        // A missing GUID turns the status into NoRequest even though the defect is already closed.
        result.status = Result::Status::NoRequest;
        result.message = QStringLiteral("创建GUID失败，请重试！");
        return;
    }

    const QDateTime sent = now();
    notices::Acceptance request;
    request.equipCode = defect.equipCode;
    request.equipLevel = defect.equipLevel;
    request.callTime = defect.callTime;
    // sent holds the date and time and today only the date, both taken from the same instant.
    request.sent = sent.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    request.today = sent.toString(QStringLiteral("yyyy-MM-dd"));
    request.senderName = user.cur_xm;
    request.senderLogin = user.cur_yhm;
    request.recipientName = name;
    request.recipientLogin = login;
    try {
        db::Query insert(&dm.ADOConnection1);
        insert.setLines(notices::NoticeWriter::insertLines(notices::NoticeWriter::acceptanceRow(id, request),
                                                           notices::NoticeWriter::End::Bare));
        insert.execute();
    } catch (const VekError& e) {
        result.requestError = e.message();
        return;
    }
    // The address is set only after the notice row is stored, so announce sends a datagram only
    // for a stored notice.
    steps.address = address;
}

void Elimination::announce(const WaitingDefect& defect, Steps& steps)
{
    if (steps.address.isEmpty())
        return;
    try {
        // The datagram goes to the recipient's address on the configured port and carries only the
        // equipment level.
        m_udp.send(steps.address, m_dm.settings().port, notices::NoticeWriter::acceptanceDatagram(defect.equipLevel));
    } catch (const VekError& e) {
        steps.result.requestError = e.message(); // the notice is stored; the pop-up is lost
    }
}

} // namespace vek::defects
