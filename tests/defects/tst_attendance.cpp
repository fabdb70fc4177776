// Attendance sign-in: the server's time decides the half-day, one row per user and half-day, the row
// written with the department code 4083.

#include "core/U_datamodule.h"
#include "core/attendance.h"
#include "platform/system.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QTest>

using namespace vek;

namespace {

const QDate kDay(2026, 3, 18);
const QString kRows = QStringLiteral(
    "select id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode from Attendance order by operationtime");

struct SignIn {
    TestWorld w;
    MessageRecorder boxes;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<db::Query> qry_qd;

    explicit SignIn(const QString& serviceCentre = {})
    {
        // Each SignIn starts from the world's settings; a non-empty serviceCentre replaces only
        // the ServiceCenter database, so unreachable() can point it at a file that cannot be
        // opened.
        Settings s = w.settings();
        if (!serviceCentre.isEmpty())
            s.setDatabase(QStringLiteral("ServiceCenter"), serviceCentre);
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        // The name holds an apostrophe and the code holds an apostrophe and a percent sign, so the
        // tests show them quoted in SQL as '陈''晓燕' and '10%''402'. The expected rows carry 4083,
        // the first four characters of the last field.
        dm->cur_user = {QStringLiteral("陈'晓燕"), QStringLiteral("10%'402"), QStringLiteral("pw"),
                        QStringLiteral("10.0.0.7"), QStringLiteral("40830201")};
        qry_qd = std::make_unique<db::Query>(&dm->ADOConnection169);
        // GUIDs are numbered from the shared counter and padded to two digits, so the first
        // sign-in gets …C3301 and the third gets …C3303. init() resets the counter before each
        // test.
        w.workstation()->setGuidSource([] { return QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C33%1}").arg(++guids, 2, 10, QLatin1Char('0')); });
    }
    ~SignIn()
    {
        // Clears the GUID source so the counter lambda does not outlive this fixture.
        w.workstation()->setGuidSource({});
    }
    // Signs in at the server time `at` (of kDay); the messages shown by that one sign-in. `later`: the
    // form for a window, on the data module's worker.
    QStringList at(bool morning, const QTime& at, bool later = false)
    {
        // The clock is scoped to this one call, so each sign-in in a test sees only its own server
        // time.
        ServerClock clock(QDateTime(kDay, at));
        // Clearing here makes the return value hold only this sign-in's messages, not those of
        // earlier calls.
        boxes.boxes.clear();
        if (later) {
            // The object stands in for the window and stays alive for the whole wait. The callback
            // sets shown, and qWaitFor keeps the event loop running until it does.
            QObject window;
            bool shown = false;
            attendanceLater(*dm, morning ? HalfDay::Morning : HalfDay::Afternoon, &window, [&](const SignInResult& r) {
                showSignIn(r);
                shown = true;
            });
            if (!QTest::qWaitFor([&] { return shown; }, 60000))
                return {QStringLiteral("(no outcome)")};
        } else if (morning) {
            showSignIn(attendanceMorning(*qry_qd, dm->cur_user, dm->workstation()));
        } else {
            showSignIn(attendanceAfternoon(*qry_qd, dm->cur_user, dm->workstation()));
        }
        return boxes.texts();
    }
    QList<QStringList> rows() const { return w.rows(QStringLiteral("ServiceCenter"), kRows); }

    static inline int guids = 0;
};

// Builds the expected Attendance row for GUID number guid at server time at. The user name fills
// both name columns, the type is always 出勤, and the time is formatted with milliseconds in the
// same column order as kRows.
QStringList row(int guid, const QTime& at)
{
    return {QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C33%1}").arg(guid, 2, 10, QLatin1Char('0')),
            QStringLiteral("陈'晓燕"), QStringLiteral("陈'晓燕"),
            QDateTime(kDay, at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QStringLiteral("出勤"),
            QStringLiteral("4083"), QStringLiteral("10%'402")};
}

} // namespace

class TstAttendance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { SignIn::guids = 0; }

    void halfDay_data()
    {
        QTest::addColumn<bool>("morning");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("later"); // the form for a window
        // Every case runs twice, once directly and once through attendanceLater. The times probe
        // both sides of 12:00:00: a morning sign-in is accepted at 11:59:59 and refused at
        // 12:00:00, and the afternoon is the reverse.
        for (const bool later : {false, true}) {
            const auto row = [later](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(later ? QStringLiteral("%1, later").arg(QLatin1String(name)) : QLatin1String(name)));
            };
            row("morning at 00:00:00") << true << QTime(0, 0, 0) << "您今天上午签到成功！" << true << later;
            row("morning at 11:59:59") << true << QTime(11, 59, 59) << "您今天上午签到成功！" << true << later;
            row("morning at 12:00:00") << true << QTime(12, 0, 0) << "现在是下午！" << false << later;
            row("afternoon at 11:59:59") << false << QTime(11, 59, 59) << "现在是上午！" << false << later;
            row("afternoon at 12:00:00") << false << QTime(12, 0, 0) << "您今天下午签到成功！" << true << later;
            row("afternoon at 23:59:59") << false << QTime(23, 59, 59) << "您今天下午签到成功！" << true << later;
        }
    }
    void halfDay()
    {
        QFETCH(bool, morning);
        QFETCH(QTime, time);
        QFETCH(QString, message);
        QFETCH(bool, written);
        QFETCH(bool, later);
        SignIn s;
        StatementTrace trace(s.w);
        QCOMPARE(s.at(morning, time, later), QStringList{message});
        QCOMPARE(s.boxes.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(s.boxes.boxes[0].flags, 48);
        QCOMPARE(s.rows(), written ? QList<QStringList>{row(1, time)} : QList<QStringList>());
        // The server time query is the first statement on the connection, even when the half-day
        // is refused.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection169")).value(0), QStringLiteral("select  getdate() aa"));
        // A refused sign-in writes no row, so only successful cases go on to check the duplicate
        // query and the insert.
        if (!written)
            return;
        const QString user = QStringLiteral(" and usercode='10%''402'");
        // Only the morning query adds the getdate()<12:00 guard; the afternoon window ends at
        // 23:59:59.999 with no such check. Lines are joined with CRLF.
        const QStringList test =
            morning ? QStringList{
                          "select  id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode from Attendance ",
                          " where operationtime>=convert(datetime,convert(varchar, getdate(),23)+' 00:00:00.000',120)",
                          " and operationtime<=convert(datetime,convert(varchar, getdate(),23)+' 11:59:59.999',120)",
                          " and getdate()<convert(datetime,convert(varchar, getdate(),23)+' 12:00:00.000',120)", user}
                    : QStringList{
                          "select  id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode from Attendance ",
                          " where operationtime>=convert(datetime,convert(varchar, getdate(),23)+' 12:00:00.000',120)",
                          " and operationtime<=convert(datetime,convert(varchar, getdate(),23)+' 23:59:59.999',120)", user};
        // The operation time is written as getdate() on the server, not as a client-side time.
        const QStringList insert{
            "insert into Attendance( id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode) values(",
            "'{3F2504E0-4F89-11D3-9A0C-0305E82C3301}',", "'陈''晓燕',", "'陈''晓燕',", "getdate(),", "'出勤',", "'4083',",
            "'10%''402'", ")"};
        // Exactly three statements run on the connection: the time query, the duplicate check and
        // the insert.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection169")),
                 (QStringList{"select  getdate() aa", test.join("\r\n"), insert.join("\r\n")}));
    }

    // One row per half-day, whichever workstation signs in; the other half-day is free.
    void sameDay()
    {
        SignIn s;
        QCOMPARE(s.at(true, QTime(8, 1, 0)), QStringList{"您今天上午签到成功！"});
        // The same user at a second workstation: its own data module and connection, the same database.
        {
            // A second data module over the same settings and workstation opens its own connection
            // to the same ServiceCenter database. The morning row written by the first module
            // therefore blocks it.
            TDataModule1 elsewhere(s.w.settings(), s.w.workstation());
            elsewhere.cur_user = s.dm->cur_user;
            db::Query qry_qd(&elsewhere.ADOConnection169);
            ServerClock clock(QDateTime(kDay, QTime(11, 30, 0)));
            // elsewhere has no fixture of its own, so its message is read from the shared recorder
            // after clearing it.
            s.boxes.boxes.clear();
            showSignIn(attendanceMorning(qry_qd, elsewhere.cur_user, elsewhere.workstation()));
        }
        QCOMPARE(s.boxes.texts(), QStringList{"您今天上午签过到了！"});
        QCOMPARE(s.at(false, QTime(13, 0, 0)), QStringList{"您今天下午签到成功！"});
        QCOMPARE(s.at(false, QTime(17, 30, 0)), QStringList{"您下午已经签过了！"});
        // Each sign-in takes its GUID first, the refused one included.
        QCOMPARE(s.rows(), (QList<QStringList>{row(1, QTime(8, 1, 0)), row(3, QTime(13, 0, 0))}));
        // The next day starts afresh.
        ServerClock tomorrow(QDateTime(kDay.addDays(1), QTime(8, 0, 0)));
        s.boxes.boxes.clear();
        // The duplicate window is computed from getdate() on the new day, so yesterday's morning
        // row no longer counts.
        showSignIn(attendanceMorning(*s.qry_qd, s.dm->cur_user, s.dm->workstation()));
        QCOMPARE(s.boxes.texts(), QStringList{"您今天上午签到成功！"});
    }

    // Another user's row and rows of other types or departments: only usercode and time count.
    void duplicateLooksAtUserAndTime()
    {
        SignIn s;
        // X1 belongs to another user whose code is 10402, the same code without the quote and
        // percent sign. X2 is this user's row from the previous day. Neither blocks the sign-ins
        // at 09:00 and 14:00.
        s.w.sql("ServiceCenter",
                "insert into Attendance(id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode) "
                "values('{X1}','别人','别人','2026-03-18 08:00:00.000','出勤','4083','10402');"
                "insert into Attendance(id,username,operateusername,operationtime,attendancetype,userdeptcode,usercode) "
                "values('{X2}','陈''晓燕','陈''晓燕','2026-03-17 14:00:00.000','出勤','4083','10%''402')");
        QCOMPARE(s.at(true, QTime(9, 0, 0)), QStringList{"您今天上午签到成功！"});
        QCOMPARE(s.at(false, QTime(14, 0, 0)), QStringList{"您今天下午签到成功！"});
        // Both rows just written get a different type and department. The later sign-ins are still
        // refused, so the duplicate check filters only on usercode and time.
        s.w.sql("ServiceCenter",
                "update Attendance set attendancetype='请假',userdeptcode='9999' where id like '{3F25%'");
        QCOMPARE(s.at(true, QTime(10, 0, 0)), QStringList{"您今天上午签过到了！"});
        QCOMPARE(s.at(false, QTime(15, 0, 0)), QStringList{"您下午已经签过了！"});
    }

    void insertFails_data()
    {
        QTest::addColumn<bool>("morning");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("message");
        QTest::newRow("morning") << true << QTime(9, 0, 0) << "您今天上午签到失败！";
        QTest::newRow("afternoon") << false << QTime(15, 0, 0) << "您今天下午签到失败！";
    }
    void insertFails()
    {
        QFETCH(bool, morning);
        QFETCH(QTime, time);
        QFETCH(QString, message);
        SignIn s;
        // Replacing the table with a view of the same name lets the select succeed while the
        // insert fails. This exercises the failure message without a duplicate.
        s.w.sql("ServiceCenter",
                "alter table Attendance rename to Attendance_rows;"
                "create view Attendance as select * from Attendance_rows"); // readable, not writable
        QCOMPARE(s.at(morning, time), QStringList{message});
        // A failed insert leaves the table empty.
        QCOMPARE(s.rows().size(), 0);
    }

    void guidFailure()
    {
        SignIn s;
        // An empty GUID is the failure case.
        s.w.workstation()->setGuidSource([] { return QString(); });
        StatementTrace trace(s.w);
        QCOMPARE(s.at(true, QTime(9, 0, 0)), QStringList{"创建GUID失败，请重试！"});
        QCOMPARE(s.at(false, QTime(15, 0, 0)), QStringList{"创建GUID失败，请重试！"});
        // trace.texts() is called without a connection name, and no statement appears on any
        // connection. The GUID is checked before the server time is queried.
        QCOMPARE(trace.texts(), QStringList());
    }

    // The time query and the duplicate test are not guarded: the application's error box shows why.
    void unreachable()
    {
        // The SQLite file sits in a folder that does not exist, so the time query fails when it
        // runs.
        SignIn s(QStringLiteral("sqlite:/nonexistent-folder/none/ServiceCenter.sqlite"));
        const QStringList shown = s.at(true, QTime(9, 0, 0));
        QCOMPARE(shown.size(), 1);
        // The single message comes from the application's error box, with the application title as
        // its caption, not from the sign-in messages.
        QCOMPARE(s.boxes.boxes[0].caption, VekApplication::title());
        QVERIFY(!shown[0].contains("签到"));
    }
};

int main(int argc, char** argv)
{
    // The application object is created before qExec, so the tests run with it in place.
    VekApplication app(argc, argv);
    TstAttendance t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_attendance.moc"
