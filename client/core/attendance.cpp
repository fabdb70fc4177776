/*
 * Attendance sign-in for one half of the day. A GUID is made first, and with none no statement
 * runs. The statements then read the server's time and reject the wrong half, look for a row of
 * the user's for this half-day, and insert one if there is none. The two synchronous entry points
 * run on the caller's query. attendanceLater makes the GUID on the caller's thread and sends the
 * statements to the data module's worker on the ServiceCenter connection. The error flag is set
 * only for database failures before the insert or for a failed outcome.
 */
#include "core/attendance.h"

#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"
#include "platform/system.h"
#include "core/U_datamodule.h"

namespace vek {

namespace {

struct Texts {
    QString wrongHalf, already, done, failed;
};

// Each half has four messages: wrong half of the day, already signed in, signed in, and failed.
Texts textsOf(HalfDay half)
{
    if (half == HalfDay::Morning)
        return {QStringLiteral("现在是下午！"), QStringLiteral("您今天上午签过到了！"), QStringLiteral("您今天上午签到成功！"),
                QStringLiteral("您今天上午签到失败！")};
    return {QStringLiteral("现在是上午！"), QStringLiteral("您下午已经签过了！"), QStringLiteral("您今天下午签到成功！"),
            QStringLiteral("您今天下午签到失败！")};
}

const QString kNoGuid = QStringLiteral("创建GUID失败，请重试！");

const QString kColumns =
    QStringLiteral("select  id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode from Attendance ");

void setStatement(db::Query& q, const QStringList& lines)
{
    q.close();
    q.clear();
    // The statement is set but not run; each caller opens or executes it itself.
    q.setLines(lines);
}

// The server's time of day as "HH:NN:SS".
QString serverTime(db::Query& q)
{
    setStatement(q, {QStringLiteral("select  getdate() aa")});
    q.open();
    // Zero-padded 24-hour text compares correctly as a string: "09:30:00" sorts before "12:00:00"
    // and "13:05:00" after it.
    return q.asDateTime(QStringLiteral("aa")).toString(QStringLiteral("HH:mm:ss"));
}

QStringList duplicateTest(HalfDay half, const QString& user)
{
    // Style 23 converts getdate() to yyyy-mm-dd, so the window is today from 00:00:00.000 to
    // 11:59:59.999. The extra condition finds nothing once the server's clock has passed noon.
    if (half == HalfDay::Morning)
        return {kColumns,
                QStringLiteral(" where operationtime>=convert(datetime,convert(varchar, getdate(),23)+' 00:00:00.000',120)"),
                QStringLiteral(" and operationtime<=convert(datetime,convert(varchar, getdate(),23)+' 11:59:59.999',120)"),
                QStringLiteral(" and getdate()<convert(datetime,convert(varchar, getdate(),23)+' 12:00:00.000',120)"),
                QStringLiteral(" and usercode=") + db::sqlLiteral(user)};
    // The afternoon window runs from 12:00:00.000 to 23:59:59.999 today and has no current-time
    // condition.
    return {kColumns,
            QStringLiteral(" where operationtime>=convert(datetime,convert(varchar, getdate(),23)+' 12:00:00.000',120)"),
            QStringLiteral(" and operationtime<=convert(datetime,convert(varchar, getdate(),23)+' 23:59:59.999',120)"),
            QStringLiteral(" and usercode=") + db::sqlLiteral(user)};
}

QStringList signInRow(const QString& id, const rryxx& user)
{
    // Both name columns get cur_xm, usercode gets cur_yhm, and the time is the server's getdate().
    return {QStringLiteral("insert into Attendance( id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode) values("),
            db::sqlLiteral(id) + QLatin1Char(','),
            db::sqlLiteral(user.cur_xm) + QLatin1Char(','),
            db::sqlLiteral(user.cur_xm) + QLatin1Char(','),
            QStringLiteral("getdate(),"),
            QStringLiteral("'出勤',"),
            QStringLiteral("'4083',"),
            db::sqlLiteral(user.cur_yhm),
            QStringLiteral(")")};
}

// The sign-in's statements, once its identity is there.
SignInResult signInAs(db::Query& q, const rryxx& user, HalfDay half, const QString& id)
{
    const Texts texts = textsOf(half);
    // A failure while reading the time or running the duplicate test comes back with the error
    // flag set and the database's message.
    try {
        const bool morningNow = serverTime(q) < QStringLiteral("12:00:00");
        if (morningNow != (half == HalfDay::Morning))
            return {false, texts.wrongHalf};
        setStatement(q, duplicateTest(half, user.cur_yhm));
        q.open();
    } catch (const VekError& e) {
        // Only the insert is guarded; the rest is the application's error.
        return {true, e.message()};
    }
    // Any matching row means the user has already signed in for this half.
    if (!q.isEmpty())
        return {false, texts.already};
    try {
        setStatement(q, signInRow(id, user));
        q.execute();
    } catch (const VekError&) {
        // A failed insert gives the plain "failed" message, not an error.
        return {false, texts.failed};
    }
    return {false, texts.done};
}

SignInResult signIn(db::Query& q, const rryxx& user, HalfDay half, const Workstation& workstation)
{
    const QString id = workstation.newGuid();
    if (id.isEmpty())
        return {false, kNoGuid};
    return signInAs(q, user, half, id);
}

} // namespace

SignInResult attendanceMorning(db::Query& qry_qd, const rryxx& user, const Workstation& workstation)
{
    return signIn(qry_qd, user, HalfDay::Morning, workstation);
}

SignInResult attendanceAfternoon(db::Query& qry_qd, const rryxx& user, const Workstation& workstation)
{
    return signIn(qry_qd, user, HalfDay::Afternoon, workstation);
}

void attendanceLater(TDataModule1& dm, HalfDay half, QObject* context, std::function<void(const SignInResult&)> done)
{
    // The GUID is made on the caller's thread before any work is handed to the worker.
    const QString id = dm.workstation().newGuid();
    if (id.isEmpty())
        return done({false, kNoGuid});
    dm.worker().run<SignInResult>(
        context,
        [&dm, user = dm.cur_user, half, id] {
            // Each run uses a fresh query on the ServiceCenter connection.
            db::Query q(&dm.ADOConnection169);
            return signInAs(q, user, half, id);
        },
        [done = std::move(done)](db::Outcome<SignInResult> signedIn) {
            // An outcome that is not ok is passed to done as an error result carrying the
            // outcome's error text.
            done(signedIn.ok() ? *signedIn.value : SignInResult{true, signedIn.error});
        });
}

} // namespace vek
