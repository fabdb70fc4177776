// The password change without a window: the check in the directory, the update of the checked row,
// the recorded time of the change, the set-back when the time cannot be recorded, and the outcome and
// text of each way it can end.

#include "core/U_datamodule.h"
#include "core/db/connection.h"
#include "core/passwordchange.h"
#include "plantrows.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace vek;
using Result = PasswordChange::Result;
using LastChange = PasswordChange::LastChange;

namespace {

const QString kOld = QStringLiteral("旧 'pw");
const QString kCheck = QStringLiteral("select * from table_zd ");
const QString kUpdate = QStringLiteral("update table_zd ");
const QString kStamp = QStringLiteral("update tbl_dzb set zhxgklsj=getdate()");
const QString kStamped = QStringLiteral("2026-01-05 08:00:00.000"); // the fixture's last change
// A trigger that refuses to record the time of a change.
const QString kStampRefused =
    QStringLiteral("create trigger no_stamp before update on tbl_dzb begin select raise(abort, 'stamp refused'); end");

// The user 10231 (row 20010101, password "旧 'pw") and 10232 in the directory and the address book,
// logged in as 10231.
struct World {
    TestWorld w;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<PasswordChange> change;

    World()
    {
        writePasswordUsers(w);
        writePasswordUsersAddresses(w, QLatin1Char('\'') + kStamped + QLatin1Char('\''));
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        dm->cur_user.cur_yhm = QStringLiteral("10231");
        dm->cur_user.cur_code = QStringLiteral("20010101");
        change = std::make_unique<PasswordChange>(*dm);
    }
    QStringList passwords() const
    {
        return w.lines(QStringLiteral("hr"), QStringLiteral("select rycode,password from table_zd where rycode is not null order by rycode"));
    }
    QStringList stamps() const
    {
        return w.lines(QStringLiteral("vek"), QStringLiteral("select vekyhm,zhxgklsj from tbl_dzb order by vekyhm"));
    }
    void exec(const QString& role, const QString& statement) const { w.statement(role, statement); }
    // Changes "旧 'pw" to "Abc123" while another workstation changes 10231's password as soon as the
    // statement starting with `moment` is sent.
    Result changeRacedAt(const QString& moment) const
    {
        w.workstation()->setTraceHook([&](const QString&, const QString& text) {
            if (text.startsWith(moment))
                w.sql(QStringLiteral("hr"), QStringLiteral("update table_zd set password='另一台电脑上改的' where rycode='10231'"));
        });
        const Result r = change->change(kOld, QStringLiteral("Abc123"));
        w.workstation()->setTraceHook({});
        return r;
    }
};

// The first line of each statement sent: what it was.
QStringList firstLines(const StatementTrace& trace)
{
    QStringList out;
    for (const QString& text : trace.texts())
        out << text.section(QStringLiteral("\r\n"), 0, 0);
    return out;
}

} // namespace

class TstPasswordChange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void change_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("hrStatement");  // run on the directory first ("" none)
        QTest::addColumn<QString>("vekStatement"); // run on the main catalog first ("" none)
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");      // a database's text: a part of it
        QTest::addColumn<QString>("password");     // 10231's afterwards
        QTest::addColumn<bool>("stamped");         // the time of the change recorded
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("later");           // the form for a window, which takes the outcome when it comes
        const QString noUndo = QStringLiteral("create trigger no_undo before update on table_zd when new.password<>'Abc123' "
                                              "begin select raise(abort, 'refused'); end");
        const QString noChange =
            QStringLiteral("create trigger no_change before update on table_zd begin select raise(abort, 'refused'); end");
        // Each case for the waiting call and for the one of a window.
        for (const bool later : {false, true}) {
            const auto row = [later](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(later ? QStringLiteral("%1, later").arg(QLatin1String(name)) : QLatin1String(name)));
            };
            row("changed") << kOld << "N3w口令" << "" << "" << int(Result::Changed) << "更改口令成功，请牢记新口令！"
                           << "N3w口令" << true << QStringList{kCheck, kUpdate, kStamp} << later;
            row("empty new password") << kOld << "" << "" << "" << int(Result::EmptyPassword) << "新口令不能为空！" << kOld
                                      << false << QStringList{} << later;
            row("wrong old password") << "旧 'p" << "abc" << "" << "" << int(Result::WrongPassword) << "用户名口令不正确"
                                      << kOld << false << QStringList{kCheck} << later;
            row("old password with a trailing blank") << kOld + " " << "abc" << "" << "" << int(Result::WrongPassword)
                                                      << "用户名口令不正确" << kOld << false << QStringList{kCheck} << later;
            row("update refused") << kOld << "abc" << noChange << "" << int(Result::NotChanged) << "更改口令失败！" << kOld
                                  << false << QStringList{kCheck, kUpdate} << later;
            row("time refused, set back") << kOld << "Abc123" << "" << kStampRefused << int(Result::NotChanged)
                                          << "更改口令失败！" << kOld << false
                                          << QStringList{kCheck, kUpdate, kStamp, kUpdate} << later;
            row("time refused, setting back refused")
                << kOld << "Abc123" << noUndo << kStampRefused << int(Result::NewInForce)
                << "未能记录口令的更改时间，新口令已经生效，请牢记新口令！" << "Abc123" << false
                << QStringList{kCheck, kUpdate, kStamp, kUpdate} << later;
            row("check fails") << kOld << "abc" << "drop table table_zd" << "" << int(Result::Failed) << "table_zd" << ""
                               << false << QStringList{kCheck} << later;
        }
    }
    void change()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, hrStatement);
        QFETCH(QString, vekStatement);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, password);
        QFETCH(bool, stamped);
        QFETCH(QStringList, sent);
        QFETCH(bool, later);
        World c;
        if (!hrStatement.isEmpty())
            c.exec(QStringLiteral("hr"), hrStatement);
        if (!vekStatement.isEmpty())
            c.exec(QStringLiteral("vek"), vekStatement);
        const QDateTime now(QDate(2031, 4, 2), QTime(9, 15, 30));
        ServerClock clock(now);
        StatementTrace trace(c.w);
        Result r;
        if (later) {
            // Refused at once, or given to `done` once the statements have ended.
            QObject window;
            std::optional<Result> came;
            c.change->changeLater(oldPassword, newPassword, &window, [&](const Result& result) { came = result; });
            QCOMPARE(came.has_value(), status == int(Result::EmptyPassword));
            QTRY_VERIFY_WITH_TIMEOUT(came.has_value(), 60000);
            r = *came;
        } else {
            r = c.change->change(oldPassword, newPassword);
        }
        QCOMPARE(int(r.status), status);
        if (r.status == Result::Failed)
            QVERIFY2(r.message.contains(message), qPrintable(r.message));
        else
            QCOMPARE(r.message, message);
        QCOMPARE(firstLines(trace), sent);
        if (r.status != Result::Failed)
            QCOMPARE(c.passwords(), (QStringList{QStringLiteral("10231|") + password, QStringLiteral("10232|1234")}));
        // Only the user's row records the time, and only a change that holds.
        const LastChange last = c.change->lastChange();
        QCOMPARE(last.status, LastChange::Found);
        QCOMPARE(last.when, stamped ? now : QDateTime::fromString(kStamped, Qt::ISODateWithMs));
        QCOMPARE(c.stamps().value(1), QStringLiteral("10232|<null>"));
    }

    // The statements in full: the checked row only, by its code, and the old password in the condition,
    // so that a password changed meanwhile is not overwritten; the set-back the other way round.
    void statementTexts()
    {
        World c;
        c.exec(QStringLiteral("vek"), kStampRefused);
        StatementTrace trace(c.w);
        QCOMPARE(c.change->change(kOld, QStringLiteral("Abc123")).status, Result::NotChanged);
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")),
                 (QStringList{QStringLiteral("select * from table_zd \r\n where rycode='10231'\r\n and password='旧 ''pw'"),
                              QStringLiteral("update table_zd \r\n set password='Abc123'\r\n where rycode='10231'\r\n"
                                             " and code='20010101'\r\n and password='旧 ''pw'"),
                              QStringLiteral("update table_zd \r\n set password='旧 ''pw'\r\n where rycode='10231'\r\n"
                                             " and code='20010101'\r\n and password='Abc123'")}));
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("update tbl_dzb set zhxgklsj=getdate()\r\n where vekyhm='10231'")});
    }

    // The password changes on another workstation between the check and the update: the update changes
    // no row, which is a failure; nothing is recorded.
    void noRowChangedIsAFailure()
    {
        World c;
        const Result r = c.changeRacedAt(kUpdate);
        QCOMPARE(r.status, Result::NotChanged);
        QCOMPARE(r.message, QStringLiteral("更改口令失败！"));
        QCOMPARE(c.passwords().first(), QStringLiteral("10231|另一台电脑上改的"));
        QCOMPARE(c.stamps().first(), QStringLiteral("10231|") + kStamped);
    }

    // The time cannot be recorded and the set-back changes no row (the password was changed elsewhere
    // meanwhile): the set-back is read from its row count, and nothing is reported as set back.
    void setBackChangingNoRow()
    {
        World c;
        c.exec(QStringLiteral("vek"), kStampRefused);
        const Result r = c.changeRacedAt(kStamp);
        QCOMPARE(r.status, Result::NewInForce);
        QCOMPARE(r.message, QStringLiteral("未能记录口令的更改时间，新口令已经生效，请牢记新口令！"));
        QCOMPARE(c.passwords().first(), QStringLiteral("10231|另一台电脑上改的"));
    }

    // One staff number on two rows that both pass the check: the row the login authenticated changes;
    // without that code among them, the first row that passed.
    void rowOfTheLogin_data()
    {
        QTest::addColumn<QString>("loggedInCode");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the second row authenticated")
            << "20020202" << QStringList{QStringLiteral("20010101|旧 'pw"), QStringLiteral("20020202|新口令")};
        QTest::newRow("a code of neither row")
            << "99999999" << QStringList{QStringLiteral("20010101|新口令"), QStringLiteral("20020202|旧 'pw")};
    }
    void rowOfTheLogin()
    {
        QFETCH(QString, loggedInCode);
        QFETCH(QStringList, after);
        World c;
        c.w.sql(QStringLiteral("hr"), QStringLiteral("insert into table_zd(code,name,rycode,password) values('20020202','张山','10231','旧 ''pw')"));
        c.dm->cur_user.cur_code = loggedInCode;
        QCOMPARE(c.change->change(kOld, QStringLiteral("新口令")).status, Result::Changed);
        QStringList rows;
        for (const auto& r : c.w.rows(QStringLiteral("hr"), QStringLiteral("select code,password from table_zd where rycode='10231' order by code")))
            rows << r.join(QLatin1Char('|'));
        QCOMPARE(rows, after);
    }

    void lastChange_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("dropped"); // the address book is gone
        QTest::addColumn<int>("status");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("recorded") << "10231" << false << int(LastChange::Found)
                                  << QDateTime::fromString(kStamped, Qt::ISODateWithMs);
        QTest::newRow("never recorded") << "10232" << false << int(LastChange::Found) << QDateTime();
        QTest::newRow("no address-book row") << "KPTA1" << false << int(LastChange::NoRow) << QDateTime();
        QTest::newRow("statement fails") << "10231" << true << int(LastChange::Failed) << QDateTime();
    }
    void lastChange()
    {
        QFETCH(QString, user);
        QFETCH(bool, dropped);
        QFETCH(int, status);
        QFETCH(QDateTime, when);
        World c;
        if (dropped)
            c.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_dzb"));
        c.dm->cur_user.cur_yhm = user;
        StatementTrace trace(c.w);
        const LastChange last = c.change->lastChange();
        QCOMPARE(int(last.status), status);
        QCOMPARE(last.when, when);
        QCOMPARE(last.error.contains(QStringLiteral("tbl_dzb")), dropped);
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("select zhxgklsj from tbl_dzb \r\n where vekyhm='%1'").arg(user)});
    }
};

QTEST_GUILESS_MAIN(TstPasswordChange)
#include "tst_passwordchange.moc"
