#include "core/passwordchange.h"

#include "core/U_datamodule.h"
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

PasswordChange::PasswordChange(TDataModule1& dm)
    : m_dm(dm), m_directory(&dm.ADOConnectionORA), m_main(&dm.ADOConnection1)
{
}

PasswordChange::LastChange PasswordChange::lastChange()
{
    LastChange r;
    try {
        m_main.close();
        m_main.clear();
        m_main.add(QStringLiteral("select zhxgklsj from tbl_dzb "));
        m_main.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(m_dm.cur_user.cur_yhm));
        m_main.open();
        if (m_main.recordCount() > 0) {
            r.status = LastChange::Found;
            if (!m_main.asString(QStringLiteral("zhxgklsj")).isEmpty())
                r.when = m_main.asDateTime(QStringLiteral("zhxgklsj"));
        }
    } catch (const VekError& e) {
        r = LastChange{LastChange::Failed, {}, e.message()};
    }
    return r;
}

QString PasswordChange::checkedRowCode(const QString& authenticated)
{
    for (int i = 1; i <= m_directory.recordCount(); ++i) {
        m_directory.setRecNo(i);
        if (m_directory.asString(QStringLiteral("code")) == authenticated)
            return authenticated;
    }
    m_directory.setRecNo(1);
    return m_directory.asString(QStringLiteral("code"));
}

void PasswordChange::setPasswordLines(const QString& user, const QString& code, const QString& to,
                                      const QString& from)
{
    m_directory.close();
    m_directory.clear();
    m_directory.add(QStringLiteral("update table_zd "));
    m_directory.add(QStringLiteral(" set password=") + db::sqlLiteral(to));
    m_directory.add(QStringLiteral(" where rycode=") + db::sqlLiteral(user));
    m_directory.add(code.isEmpty() ? QStringLiteral(" and (code is null or code='')")
                                   : QStringLiteral(" and code=") + db::sqlLiteral(code));
    m_directory.add(QStringLiteral(" and password=") + db::sqlLiteral(from));
}

PasswordChange::Result PasswordChange::change(const QString& oldPassword, const QString& newPassword)
{
    const QString user = m_dm.cur_user.cur_yhm;
    // Oracle stores an empty text as NULL, which no password compares equal to: an empty new password
    // would lock its user out of the login for good.
    if (newPassword.isEmpty())
        return {Result::EmptyPassword, kEmpty};
    try {
        m_directory.close();
        m_directory.clear();
        m_directory.add(QStringLiteral("select * from table_zd "));
        m_directory.add(QStringLiteral(" where rycode=") + db::sqlLiteral(user));
        m_directory.add(QStringLiteral(" and password=") + db::sqlLiteral(oldPassword));
        m_directory.open();
    } catch (const VekError& e) {
        return {Result::Failed, e.message()};
    }
    if (m_directory.recordCount() == 0)
        return {Result::WrongPassword, kWrong};

    // One staff number may stand on several rows (two persons, or one person in two places): only the
    // row that passed the check changes, the one the login authenticated when it is among them.
    const QString code = checkedRowCode(m_dm.cur_user.cur_code);
    // Two databases, no common transaction. When the time of the change cannot be recorded, the
    // password already stored is set back, so that "failed" means the old password still holds; should
    // that fail as well, the new password is the one in force and the user is told so, without a
    // word of success. An update that changed no row (the password was changed elsewhere since the
    // check) changed nothing.
    try {
        setPasswordLines(user, code, newPassword, oldPassword);
        m_directory.execute();
    } catch (const VekError&) {
        return {Result::NotChanged, kNotChanged};
    }
    if (m_directory.rowsAffected() == 0)
        return {Result::NotChanged, kNotChanged};
    try {
        m_main.close();
        m_main.clear();
        m_main.add(QStringLiteral("update tbl_dzb set zhxgklsj=getdate()"));
        m_main.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(user));
        m_main.execute();
    } catch (const VekError&) {
        bool undone = true;
        try {
            setPasswordLines(user, code, oldPassword, newPassword);
            m_directory.execute();
            undone = m_directory.rowsAffected() > 0;
        } catch (const VekError&) {
            undone = false;
        }
        return undone ? Result{Result::NotChanged, kNotChanged} : Result{Result::NewInForce, kNewInForce};
    }
    return {Result::Changed, kChanged};
}

} // namespace vek
