#include "core/passwordchange.h"

#include "core/U_datamodule.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/vekerror.h"

namespace vek {

namespace {
const QString kChanged = QStringLiteral("更改口令成功，请牢记新口令！");
const QString kEmpty = QStringLiteral("新口令不能为空！");
const QString kWrong = QStringLiteral("用户名口令不正确");
const QString kNotChanged = QStringLiteral("更改口令失败！");
const QString kNewInForce = QStringLiteral("未能记录口令的更改时间，新口令已经生效，请牢记新口令！");
} // namespace

PasswordChange::PasswordChange(TDataModule1& dm) : m_dm(dm) {}

namespace {

// The code of the row the old password was checked against (`checked` holds the check's rows).
QString checkedRowCode(db::Query& checked, const QString& authenticated)
{
    for (int i = 1; i <= checked.recordCount(); ++i) {
        checked.setRecNo(i);
        if (checked.asString(QStringLiteral("code")) == authenticated)
            return authenticated;
    }
    checked.setRecNo(1);
    return checked.asString(QStringLiteral("code"));
}

void setPasswordLines(db::Query& q, const QString& user, const QString& code, const QString& to, const QString& from)
{
    q.close();
    q.clear();
    q.add(QStringLiteral("update table_zd "));
    q.add(QStringLiteral(" set password=") + db::sqlLiteral(to));
    q.add(QStringLiteral(" where rycode=") + db::sqlLiteral(user));
    q.add(code.isEmpty() ? QStringLiteral(" and (code is null or code='')") : QStringLiteral(" and code=") + db::sqlLiteral(code));
    q.add(QStringLiteral(" and password=") + db::sqlLiteral(from));
}

} // namespace

PasswordChange::LastChange PasswordChange::lastChangeOf(TDataModule1& dm, const QString& user)
{
    LastChange r;
    try {
        db::Query q(&dm.ADOConnection1);
        q.add(QStringLiteral("select zhxgklsj from tbl_dzb "));
        q.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(user));
        q.open();
        if (q.recordCount() > 0) {
            r.status = LastChange::Found;
            if (!q.asString(QStringLiteral("zhxgklsj")).isEmpty())
                r.when = q.asDateTime(QStringLiteral("zhxgklsj"));
        }
    } catch (const VekError& e) {
        r = LastChange{LastChange::Failed, {}, e.message()};
    }
    return r;
}

PasswordChange::LastChange PasswordChange::lastChange()
{
    return lastChangeOf(m_dm, m_dm.cur_user.cur_yhm);
}

void PasswordChange::lastChangeLater(QObject* context, std::function<void(const LastChange&)> done)
{
    TDataModule1& dm = m_dm;
    m_dm.worker().run<LastChange>(
        context, [&dm, user = m_dm.cur_user.cur_yhm] { return lastChangeOf(dm, user); },
        [done = std::move(done)](db::Outcome<LastChange> last) {
            done(last.ok() ? *last.value : LastChange{LastChange::Failed, {}, last.error});
        });
}

PasswordChange::Result PasswordChange::changeFor(TDataModule1& dm, const QString& user, const QString& authenticated,
                                                 const QString& oldPassword, const QString& newPassword)
{
    db::Query directory(&dm.ADOConnectionORA);
    try {
        directory.add(QStringLiteral("select * from table_zd "));
        directory.add(QStringLiteral(" where rycode=") + db::sqlLiteral(user));
        directory.add(QStringLiteral(" and password=") + db::sqlLiteral(oldPassword));
        directory.open();
    } catch (const VekError& e) {
        return {Result::Failed, e.message()};
    }
    if (directory.recordCount() == 0)
        return {Result::WrongPassword, kWrong};

    // One staff number may stand on several rows (two persons, or one person in two places): only the
    // row that passed the check changes, the one the login authenticated when it is among them.
    const QString code = checkedRowCode(directory, authenticated);
    // Two databases, no common transaction. When the time of the change cannot be recorded, the
    // password already stored is set back, so that "failed" means the old password still holds; should
    // that fail as well, the new password is the one in force and the user is told so, without a
    // word of success. An update that changed no row (the password was changed elsewhere since the
    // check) changed nothing.
    try {
        setPasswordLines(directory, user, code, newPassword, oldPassword);
        directory.execute();
    } catch (const VekError&) {
        return {Result::NotChanged, kNotChanged};
    }
    if (directory.rowsAffected() == 0)
        return {Result::NotChanged, kNotChanged};
    try {
        db::Query stamp(&dm.ADOConnection1);
        stamp.add(QStringLiteral("update tbl_dzb set zhxgklsj=getdate()"));
        stamp.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(user));
        stamp.execute();
    } catch (const VekError&) {
        bool undone = true;
        try {
            setPasswordLines(directory, user, code, oldPassword, newPassword);
            directory.execute();
            undone = directory.rowsAffected() > 0;
        } catch (const VekError&) {
            undone = false;
        }
        return undone ? Result{Result::NotChanged, kNotChanged} : Result{Result::NewInForce, kNewInForce};
    }
    return {Result::Changed, kChanged};
}

PasswordChange::Result PasswordChange::change(const QString& oldPassword, const QString& newPassword)
{
    // Oracle stores an empty text as NULL, which no password compares equal to: an empty new password
    // would lock its user out of the login for good.
    if (newPassword.isEmpty())
        return {Result::EmptyPassword, kEmpty};
    return changeFor(m_dm, m_dm.cur_user.cur_yhm, m_dm.cur_user.cur_code, oldPassword, newPassword);
}

void PasswordChange::changeLater(const QString& oldPassword, const QString& newPassword, QObject* context,
                                 std::function<void(const Result&)> done)
{
    if (newPassword.isEmpty())
        return done({Result::EmptyPassword, kEmpty});
    TDataModule1& dm = m_dm;
    m_dm.worker().run<Result>(
        context,
        [&dm, user = m_dm.cur_user.cur_yhm, authenticated = m_dm.cur_user.cur_code, oldPassword, newPassword] {
            return changeFor(dm, user, authenticated, oldPassword, newPassword);
        },
        [done = std::move(done)](db::Outcome<Result> changed) {
            done(changed.ok() ? *changed.value : Result{Result::Failed, changed.error});
        });
}

} // namespace vek
