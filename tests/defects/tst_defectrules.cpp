// The defect rules without a window: the elimination (loading a waiting defect, closing it, the
// acceptance request) and the defect report (the reporter look-up, the report row): the statements sent,
// the rows written, each refusal with its message and a failing statement with the database's text.

#include "core/U_datamodule.h"
#include "core/datagram.h"
#include "core/defectreport.h"
#include "core/elimination.h"
#include "platform/system.h"
#include "plantrows.h"

#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <optional>

using namespace vek;
using defects::DefectReport;
using defects::DefectReportForm;
using defects::Elimination;
using defects::ReportKind;
using defects::WaitingDefect;

namespace {

// Runs Elimination and DefectReport on a TestWorld set of databases with no window. A
// StatementTrace records each statement by connection name, so the tests compare exact SQL text.
// Rows are read back through TestWorld::rows, and pop-ups arrive on a bound local UDP socket. Each
// test builds a fresh Plant, so no rows, GUID source or datagrams pass from one test to the next.
// Elimination goes through load and then eliminate, either blocking or through eliminateLater with
// a callback; DefectReport goes through lookUp and save or saveLater. Failures are forced by
// dropping a table, returning an empty GUID or pointing the service centre at a path that cannot
// open.
const QString kMain = QStringLiteral("ADOConnection1");
const QString kEquip = QStringLiteral("ADOConnectionJXB");
const QString kServiceCentre = QStringLiteral("ADOConnection169");
const QString kGuid = QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
const QDateTime kServerNow(QDate(2026, 3, 18), QTime(9, 31, 0));
// The workstation's clock stands on the day before the server's, so every time written shows which
// clock it came from: the notice's sdwcsj and fsrq use this one, while reportbugs.reportdate and
// f_handle_time use kServerNow.
const QDateTime kWorkstationNow(QDate(2026, 3, 17), QTime(23, 58, 7));
// Reads a defect's state, handler and team; the caller appends the quoted code.
const QString kFlaw = QStringLiteral("select f_state,f_handle_man,f_handle_team from t_equip_flaw where f_code=");
// The notice columns read back, in the order the notice assertions list them; xt is left out.
const QString kNotices = QStringLiteral("select bh,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx from tbl_main");
const QString kReports = QStringLiteral(
    "select id,typeid,tel,address,computertype,os,faultdescription,reportdate,userid,isrepaired,username from reportbugs");

// The eliminator 李'四 of 检修一班, the shift account ending in 2 online here, and three defects: one
// of unit 02, one whose equipment code names no unit, one already eliminated by 周七.
struct Plant {
    TestWorld w;
    ServerClock server{kServerNow};
    // Tied to w, so the time the workstation reports is kWorkstationNow.
    WorkstationClock workstation{w, kWorkstationNow};
    QUdpSocket inbox; // the shift account's workstation
    // Built in the constructor body, after s.port has been set to the inbox's port.
    std::unique_ptr<TDataModule1> dm;

    // An empty serviceCentre keeps the world's own ServiceCenter database;
    // serviceCentreUnreachable passes a path that cannot be opened.
    explicit Plant(const QString& serviceCentre = {})
    {
        // Port 0 lets the system pick a free port; the next lines hand that port to the data
        // module, so acceptance pop-ups arrive here.
        inbox.bind(QHostAddress::LocalHost, 0);
        writeEliminationPlant(w);
        Settings s = w.settings();
        s.port = inbox.localPort();
        if (!serviceCentre.isEmpty())
            s.setDatabase(QStringLiteral("ServiceCenter"), serviceCentre);
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        // The user's name and staff number carry a quote and a percent sign, so the statements
        // must show them as '张''三' and '7%''01' (fsr/fsrgh in notices, username/userid in
        // reports).
        dm->cur_user = {QStringLiteral("张'三"), QStringLiteral("7%'01"), QStringLiteral("pw"), QStringLiteral("10.0.0.7"),
                        QStringLiteral("2001010101")};
        // A fixed GUID makes the notice's bh and the report's id predictable in the expected
        // statements and rows.
        w.workstation()->setGuidSource([] { return kGuid; });
    }
    ~Plant() { w.workstation()->setGuidSource({}); }

    QStringList flaw(const QString& code) const
    {
        // Doubles single quotes, so F'02 is looked up as 'F''02'. value(0) gives an empty list
        // when no row matches, which is how the F99 case expects an empty state.
        return w.rows(QStringLiteral("equip"), kFlaw + QStringLiteral("'%1'").arg(QString(code).replace("'", "''"))).value(0);
    }
    QList<QStringList> notices() const { return w.rows(QStringLiteral("vek"), kNotices); }
    // Waits for `expected` datagrams, or only briefly when 0 are expected, so a count of 0 shows
    // that no pop-up was sent.
    QList<QByteArray> received(int expected) { return receiveDatagrams(inbox, expected); }
};

QString lines(const QStringList& l)
{
    // Statements are built line by line and joined with CRLF, so the expected texts are joined the
    // same way.
    return l.join(QStringLiteral("\r\n"));
}

// The defect F'02 as it waits.
WaitingDefect waitingF02()
{
    // Fields in the order load fills them: the equipment code shown as 缺陷代码, the call time, the
    // level text that becomes the notice's nr, and the reporters. true marks an sbdm column, and
    // the leading "02" of the last field leads to the shift account ending in 2.
    return {QStringLiteral("1A'02%"), QStringLiteral("2026-03-17 22:10:00"), QStringLiteral("给水泵'B'"),
            QStringLiteral("振动大"),  QStringLiteral("李四"),                QStringLiteral("运行一值"),
            QStringLiteral("王五"),    QStringLiteral("运行部"),              true,
            QStringLiteral("02AB001")};
}

// Looks up the eliminator by staff number 07'1. bz is the name of the parent code, that is the
// code minus its last two characters, which yields the team 检修一班 written as f_handle_team.
const QString kEliminatorLookup = QStringLiteral(
    "select code,name,rycode,(select name from table_zd where code = substring(tt.code,1,len(tt.code)-2)) as bz "
    "from table_zd tt where rycode = '07''1'");

} // namespace

// The enums are used as QTest data columns and in QFETCH, which needs them registered as
// metatypes.
Q_DECLARE_METATYPE(Elimination::Result::Status)
Q_DECLARE_METATYPE(ReportKind)
Q_DECLARE_METATYPE(DefectReport::Result::Status)
Q_DECLARE_METATYPE(DefectReport::Reporter::Status)

class TstDefectRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsOnlyAWaitingDefect()
    {
        // Waiting means f_state=20 in the select. F70 is already eliminated, F99 is absent and an
        // empty code matches nothing, so all three give NotWaiting with a default-constructed
        // defect.
        Plant p;
        Elimination e(*p.dm);
        StatementTrace trace(p.w);
        const Elimination::Loaded waiting = e.load(QStringLiteral("F'02"));
        QCOMPARE(trace.texts(kEquip),
                 QStringList{lines({"select * from t_equip_flaw ", " where f_code = 'F''02'", " and f_state=20"})});
        QCOMPARE(waiting.status, Elimination::Loaded::Status::Waiting);
        QCOMPARE(waiting.defect, waitingF02());
        for (const QString& code : {QStringLiteral("F70"), QStringLiteral("F99"), QString()}) {
            const Elimination::Loaded none = e.load(code);
            QCOMPARE(none.status, Elimination::Loaded::Status::NotWaiting);
            QCOMPARE(none.defect, WaitingDefect());
        }
        p.w.sql(QStringLiteral("equip"), QStringLiteral("drop table t_equip_flaw"));
        // With the table gone the select fails; load reports Failed and carries the database's
        // text rather than NotWaiting.
        const Elimination::Loaded failed = e.load(QStringLiteral("F'02"));
        QCOMPARE(failed.status, Elimination::Loaded::Status::Failed);
        QVERIFY2(failed.error.contains(QStringLiteral("t_equip_flaw")), qPrintable(failed.error));
    }

    // A whole elimination: the statements on both databases, the defect closed, the acceptance notice
    // and its pop-up at the shift account's workstation.
    void eliminationStatementsAndRows()
    {
        Plant p;
        Elimination e(*p.dm);
        StatementTrace trace(p.w);
        const Elimination::Result r =
            e.eliminate(QStringLiteral("F'02"), waitingF02(), QStringLiteral("07'1"), QStringLiteral("换'轴承'"));
        QCOMPARE(r.status, Elimination::Result::Status::Eliminated);
        QCOMPARE(r.message, QStringLiteral("消缺成功！"));
        QCOMPARE(r.requestError, QString());
        // f_handle_time=sysdate takes the time from the database, and the where clause repeats
        // f_state=20, so a defect no longer waiting is left untouched.
        QCOMPARE(trace.texts(kEquip),
                 QStringList{lines({"update t_equip_flaw set ", "f_handle_man='李''四',", "f_handle_detail='换''轴承''',",
                                    "f_handle_time=sysdate,", "f_state=70,", "f_handle_result='1',",
                                    "f_handle_team='检修一班'", " where f_code = 'F''02'", " and f_state=20"})});
        // On the main connection the order is: eliminator look-up, recipient look-up (category J,
        // vekyhm ending in the unit's last digit), then the notice insert. sdwcsj is the
        // workstation's time, and jsrq is the defect's call time.
        QCOMPARE(trace.texts(kMain),
                 (QStringList{kEliminatorLookup,
                              "SELECT * FROM tbl_dzb WHERE (rylb = 'J') AND (SUBSTRING(vekyhm, LEN(vekyhm), 1) = '2') ",
                              lines({"insert into tbl_main(bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx) values(",
                                     "'" + kGuid + "',", "'消息',", "'请验收',", "'缺陷代码：1A''02%',",
                                     "'2026-03-17 23:58:07',", "'给水泵''B''',", "'张''三',", "'7%''01',", "'值长二',",
                                     "'KPTA2',", "'2026-03-17',", "'2026-03-17 22:10:00',", "'否')"})}));
        QCOMPARE(p.flaw(QStringLiteral("F'02")), (QStringList{"70", "李'四", "检修一班"}));
        QCOMPARE(p.notices(), (QList<QStringList>{{kGuid, "请验收", "缺陷代码：1A'02%", "2026-03-17 23:58:07", "给水泵'B'",
                                                   "张'三", "7%'01", "值长二", "KPTA2", "2026-03-17",
                                                   "2026-03-17 22:10:00", "否"}}));
        // The pop-up is the GBK encoding of the "show|..." text, carrying the defect's level text,
        // sent to the shift account's workstation.
        QCOMPARE(p.received(1), QList<QByteArray>{notices::toGbk(QStringLiteral("show|消息|缺陷验收|给水泵'B'"))});
    }

    // What the user is told, and what is left behind, for each way an elimination ends.
    void eliminationOutcomes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("change"); // "noSbdm", "noGuid" or empty
        QTest::addColumn<Elimination::Result::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state"); // f_state afterwards
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("later"); // the form for a window
        using S = Elimination::Result::Status;
        // Each case runs twice, blocking and through eliminateLater; the second row's name gets ",
        // later".
        for (const bool later : {false, true}) {
            const auto row = [later](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(later ? QStringLiteral("%1, later").arg(QLatin1String(name)) : QLatin1String(name)));
            };
            // Empty input is refused before any statement is sent (checked at the end of
            // eliminationOutcomes).
            row("no eliminator") << "F'02" << "" << "已换" << "" << S::Refused << "消缺人及消缺说明不能为空！" << "20" << 0 << later;
            row("no note") << "F'02" << "07'1" << "" << "" << S::Refused << "消缺人及消缺说明不能为空！" << "20" << 0 << later;
            // "07" finds nobody in the directory, so the look-up is sent but nothing is closed.
            row("unknown eliminator") << "F'02" << "07" << "已换" << "" << S::Refused << "人员信息不正确！" << "20" << 0 << later;
            // F70 is refused with the name of the one who closed it (周七) taken from its row.
            row("already eliminated") << "F70" << "07'1" << "已换" << "" << S::NotWaiting << "该缺陷已由周七消除，不能重复消缺！"
                                      << "70" << 0 << later;
            row("not present") << "F99" << "07'1" << "已换" << "" << S::NotWaiting << "该缺陷已不是待消缺状态，未作处理！" << ""
                               << 0 << later;
            // Without an sbdm column the defect is still closed (70), but no notice can be
            // addressed, and the user is told 消缺失败.
            row("no equipment code column") << "F'02" << "07'1" << "已换" << "noSbdm" << S::NoRequest << "消缺失败！" << "70"
                                            << 0 << later;
            // An empty GUID comes after the close, so the state is 70 but no notice is written.
            row("no identity for the notice") << "F'02" << "07'1" << "已换" << "noGuid" << S::NoRequest
                                              << "创建GUID失败，请重试！" << "70" << 0 << later;
            // FAB's equipment code gives no unit, so the elimination succeeds without a notice or
            // pop-up.
            row("no unit in the equipment code") << "FAB" << "07'1" << "已换" << "" << S::Eliminated << "消缺成功！" << "70" << 0
                                                 << later;
            row("requested") << "F'02" << "07'1" << "已换" << "" << S::Eliminated << "消缺成功！" << "70" << 1 << later;
        }
    }
    void eliminationOutcomes()
    {
        QFETCH(QString, code);
        QFETCH(QString, staff);
        QFETCH(QString, note);
        QFETCH(QString, change);
        QFETCH(Elimination::Result::Status, status);
        QFETCH(QString, message);
        QFETCH(QString, state);
        QFETCH(int, notices);
        QFETCH(bool, later);
        Plant p;
        Elimination e(*p.dm);
        // FAB is loaded from the database because waitingF02 carries F'02's fields; every other
        // row uses those fixed fields.
        WaitingDefect defect = code == QLatin1String("FAB") ? e.load(code).defect : waitingF02();
        if (change == QLatin1String("noSbdm"))
            defect.hasSbdm = false;
        if (change == QLatin1String("noGuid"))
            p.w.workstation()->setGuidSource([] { return QString(); });
        StatementTrace trace(p.w);
        Elimination::Result r;
        if (later) {
            // A refusal for want of a value comes before the call returns; the rest once the statements
            // have ended, the pop-up sent from here.
            QObject window;
            std::optional<Elimination::Result> came;
            // The QObject stands for a window and lives only in this block, while the callback
            // writes into `came`.
            e.eliminateLater(code, defect, staff, note, &window, [&](const Elimination::Result& result) { came = result; });
            // Only a refusal for an empty value arrives before eliminateLater returns; everything
            // else must still be pending here.
            QCOMPARE(came.has_value(), staff.isEmpty() || note.isEmpty());
            // Spins the event loop for up to a minute until the callback has run.
            QTRY_VERIFY_WITH_TIMEOUT(came.has_value(), 60000);
            r = *came;
        } else {
            r = e.eliminate(code, defect, staff, note);
        }
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, message);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.requestError, QString());
        // For F99 no row exists, so value(0) is empty, which matches the "" state.
        QCOMPARE(p.flaw(code).value(0), state);
        QCOMPARE(p.notices().size(), notices);
        QCOMPARE(p.received(notices).size(), notices);
        // Only refusals for an empty value send nothing; the unknown eliminator still sends its
        // look-up.
        if (message == QLatin1String("消缺人及消缺说明不能为空！"))
            QCOMPARE(trace.texts(), QStringList());
    }

    // A statement that fails: the database's text comes back; before the defect is closed nothing is
    // written, after it the defect stays closed and the user is told of the success.
    void eliminationStatementFails_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("table");
        QTest::addColumn<Elimination::Result::Status>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("inRequest"); // the text is in requestError, not in error
        QTest::addColumn<QString>("state");
        using S = Elimination::Result::Status;
        // The look-up fails before the close: Failed, no message, state still 20.
        QTest::newRow("eliminator look-up") << "vek" << "table_zd" << S::Failed << "" << false << "";
        // The update itself fails: NotClosed, with the text in error.
        QTest::newRow("closing") << "equip" << "t_equip_flaw" << S::NotClosed << "消缺失败！" << false << "";
        // After the close succeeded, a failing recipient look-up or notice insert goes into
        // requestError, and the status stays Eliminated.
        QTest::newRow("recipient look-up") << "vek" << "tbl_dzb" << S::Eliminated << "消缺成功！" << true << "70";
        QTest::newRow("acceptance notice") << "vek" << "tbl_main" << S::Eliminated << "消缺成功！" << true << "70";
    }
    void eliminationStatementFails()
    {
        QFETCH(QString, role);
        QFETCH(QString, table);
        QFETCH(Elimination::Result::Status, status);
        QFETCH(QString, message);
        QFETCH(bool, inRequest);
        QFETCH(QString, state);
        Plant p;
        Elimination e(*p.dm);
        // The defect is loaded before the table is dropped, so eliminate is given real fields.
        const WaitingDefect defect = e.load(QStringLiteral("F'02")).defect;
        QCOMPARE(defect, waitingF02());
        p.w.sql(role, QStringLiteral("drop table ") + table);
        const Elimination::Result r = e.eliminate(QStringLiteral("F'02"), defect, QStringLiteral("07'1"), QStringLiteral("已换"));
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, message);
        const QString text = inRequest ? r.requestError : r.error;
        QVERIFY2(text.contains(QStringLiteral("no such table: ") + table), qPrintable(text));
        QCOMPARE(inRequest ? r.error : r.requestError, QString());
        // A dropped t_equip_flaw cannot be read back, so the state is checked only for the other
        // tables.
        if (table != QLatin1String("t_equip_flaw"))
            QCOMPARE(p.flaw(QStringLiteral("F'02")).value(0), state.isEmpty() ? QStringLiteral("20") : state);
        // Likewise, notices can be counted only while tbl_main exists.
        if (table != QLatin1String("tbl_main"))
            QCOMPARE(p.notices().size(), 0);
        // No pop-up in any row, even when the recipient look-up succeeded and only the notice
        // insert failed.
        QCOMPARE(p.received(0).size(), 0);
    }

    void reporterLookup_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<DefectReport::Reporter::Status>("status");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("statements");
        using S = DefectReport::Reporter::Status;
        // The department is the directory entry named by the first four characters of the person's
        // code.
        const QString first = QStringLiteral(
            "select name,(select name from table_zd where code= substring(ry.code,1,4)) as bmmc from table_zd ry \r\n");
        QTest::newRow("known, with quote") << "07'1" << S::Found << "李'四" << "设备部"
                                           << QStringList{first + " where rycode = '07''1'"};
        QTest::newRow("unknown") << "9999" << S::Unknown << "" << "" << QStringList{first + " where rycode = '9999'"};
        // An empty staff number gives Unknown without any statement being sent.
        QTest::newRow("none given: nothing sent") << "" << S::Unknown << "" << "" << QStringList();
    }
    void reporterLookup()
    {
        QFETCH(QString, staff);
        QFETCH(DefectReport::Reporter::Status, status);
        QFETCH(QString, name);
        QFETCH(QString, department);
        QFETCH(QStringList, statements);
        Plant p;
        DefectReport report(*p.dm);
        StatementTrace trace(p.w);
        const DefectReport::Reporter r = report.lookUp(staff);
        QCOMPARE(trace.texts(), statements);
        QCOMPARE(r.status, status);
        QCOMPARE(r.name, name);
        QCOMPARE(r.department, department);
        QCOMPARE(r.error, QString());

        // The directory failing: the database's text, nothing found.
        p.w.sql(QStringLiteral("vek"), QStringLiteral("drop table table_zd"));
        const DefectReport::Reporter failed = report.lookUp(QStringLiteral("07'1"));
        QCOMPARE(failed.status, DefectReport::Reporter::Status::Failed);
        QVERIFY(failed.name.isEmpty() && failed.department.isEmpty());
        QVERIFY2(failed.error.contains(QStringLiteral("no such table: table_zd")), qPrintable(failed.error));
    }

    // Each kind files under its category; only the MIS report carries the model and the system.
    void reportRows_data()
    {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<QStringList>("extra"); // the MIS columns' lines; empty for the others
        // Each kind has a fixed type id, checked through DefectReport::typeId and then in the
        // inserted row.
        QTest::newRow("MIS") << ReportKind::Mis << "7C043CBB-8817-44F2-B032-3ED01592D479"
                             << QStringList{"'ThinkPad ''X1''',", "'Windows7',"};
        QTest::newRow("property") << ReportKind::Property << "35632EC3-8A47-4DDC-BB41-9A17CE57DCA8" << QStringList();
        QTest::newRow("telecom") << ReportKind::Telecom << "14048437-030D-478F-B978-A5F3DA6AAAC4" << QStringList();
    }
    void reportRows()
    {
        QFETCH(ReportKind, kind);
        QFETCH(QString, typeId);
        QFETCH(QStringList, extra);
        Plant p;
        DefectReport report(*p.dm);
        QCOMPARE(DefectReport::typeId(kind), typeId);
        // Fields: kind, reporter name, telephone, address, description, computer type, system. The
        // reporter name 李'四 is not written; username and userid come from cur_user.
        const DefectReportForm form{kind, QStringLiteral("李'四"), QStringLiteral("0551-1234'5"), QStringLiteral("2号楼'301"),
                                    QStringLiteral("屏幕不亮\n开机'无反应'"), QStringLiteral("ThinkPad 'X1'"),
                                    QStringLiteral("Windows7")};
        StatementTrace trace(p.w);
        const DefectReport::Result r = report.save(form);
        QCOMPARE(r.status, DefectReport::Result::Status::Saved);
        QCOMPARE(r.message, QStringLiteral("报缺成功！"));
        const bool mis = kind == ReportKind::Mis;
        QStringList expected{QStringLiteral("insert into reportbugs(id,typeid,tel,address,") +
                                 (mis ? QStringLiteral("computertype,os,") : QString()) +
                                 QStringLiteral("faultdescription,reportdate,userid,isrepaired,username) values("),
                             "'" + kGuid + "',", "'" + typeId + "',", "'0551-1234''5',", "'2号楼''301',"};
        // The description's "\n" is written as CRLF. reportdate is getdate(), so the row holds the
        // server's time, and isrepaired starts at 0.
        expected << extra << "'屏幕不亮\r\n开机''无反应''',"
                 << "getdate()," << "'7%''01'," << "0," << "'张''三'" << ")";
        QCOMPARE(trace.texts(), QStringList{lines(expected)});
        // For property and telecom reports the computer type and system stay NULL, read back as
        // "<null>".
        QCOMPARE(p.w.rows(QStringLiteral("ServiceCenter"), kReports),
                 (QList<QStringList>{{kGuid, typeId, "0551-1234'5", "2号楼'301", mis ? "ThinkPad 'X1'" : "<null>",
                                      mis ? "Windows7" : "<null>", "屏幕不亮\r\n开机'无反应'",
                                      kServerNow.toString("yyyy-MM-dd HH:mm:ss.zzz"), "7%'01", "0", "张'三"}}));
    }

    // A report not stored: what the user is told, the database's text for a failed insert.
    void reportNotStored_data()
    {
        // Names which form field is cleared, or "guid" for an empty GUID, or "insert" for a
        // dropped reportbugs.
        QTest::addColumn<QString>("empty"); // the value left empty, "guid", or "insert" for a failing one
        QTest::addColumn<DefectReport::Result::Status>("status");
        QTest::addColumn<QString>("message");
        using S = DefectReport::Result::Status;
        QTest::addColumn<bool>("later"); // the form for a window
        // Each case runs blocking and through saveLater.
        for (const bool later : {false, true}) {
            const auto row = [later](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(later ? QStringLiteral("%1, later").arg(QLatin1String(name)) : QLatin1String(name)));
            };
            row("no reporter") << "reporterName" << S::Refused << "不能有空记录！" << later;
            row("no telephone") << "tel" << S::Refused << "不能有空记录！" << later;
            row("no address") << "address" << S::Refused << "不能有空记录！" << later;
            row("no description") << "description" << S::Refused << "不能有空记录！" << later;
            row("no identity") << "guid" << S::NoGuid << "创建GUID失败，请重试！" << later;
            row("insert fails") << "insert" << S::Failed << "报缺失败！" << later;
        }
    }
    void reportNotStored()
    {
        QFETCH(QString, empty);
        QFETCH(DefectReport::Result::Status, status);
        QFETCH(QString, message);
        QFETCH(bool, later);
        Plant p;
        DefectReport report(*p.dm);
        // A complete property report; each row breaks exactly one thing.
        DefectReportForm form{ReportKind::Property, QStringLiteral("王五"), QStringLiteral("8801"), QStringLiteral("食堂"),
                              QStringLiteral("漏水"), QString(), QString()};
        if (empty == QLatin1String("reporterName"))
            form.reporterName.clear();
        if (empty == QLatin1String("tel"))
            form.tel.clear();
        if (empty == QLatin1String("address"))
            form.address.clear();
        if (empty == QLatin1String("description"))
            form.description.clear();
        if (empty == QLatin1String("guid"))
            p.w.workstation()->setGuidSource([] { return QString(); });
        if (empty == QLatin1String("insert"))
            p.w.sql(QStringLiteral("ServiceCenter"), QStringLiteral("drop table reportbugs"));
        StatementTrace trace(p.w);
        DefectReport::Result r;
        if (later) {
            // A refusal comes before the call returns; a failing insert once it has been sent.
            QObject window;
            std::optional<DefectReport::Result> came;
            report.saveLater(form, &window, [&](const DefectReport::Result& result) { came = result; });
            // Refusals and a missing GUID arrive before saveLater returns; only a failing insert
            // arrives afterwards.
            QCOMPARE(came.has_value(), status != DefectReport::Result::Status::Failed);
            QTRY_VERIFY_WITH_TIMEOUT(came.has_value(), 60000);
            r = *came;
        } else {
            r = report.save(form);
        }
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, message);
        if (empty == QLatin1String("insert")) {
            QVERIFY2(r.error.contains(QStringLiteral("no such table: reportbugs")), qPrintable(r.error));
            // The failing insert is the only statement sent on the service centre connection.
            QCOMPARE(trace.texts(kServiceCentre).size(), 1);
        } else {
            QCOMPARE(r.error, QString());
            // Refusals and a missing GUID send no statement at all.
            QCOMPARE(trace.texts(), QStringList());
            QCOMPARE(p.w.rows(QStringLiteral("ServiceCenter"), kReports).size(), 0);
        }
    }

    // The service centre out of reach: the driver's text, and the main catalog still answers.
    void serviceCentreUnreachable()
    {
        // A path in a folder that does not exist, so opening ServiceCenter fails.
        Plant p(QStringLiteral("sqlite:/nonexistent-folder/none/ServiceCenter.sqlite"));
        DefectReport report(*p.dm);
        const DefectReport::Result r = report.save({ReportKind::Mis, QStringLiteral("王五"), QStringLiteral("8801"),
                                                    QStringLiteral("2号楼"), QStringLiteral("黑屏"), QString(), QString()});
        QCOMPARE(r.status, DefectReport::Result::Status::Failed);
        QCOMPARE(r.message, QStringLiteral("报缺失败！"));
        QVERIFY2(r.error.contains(QStringLiteral("unable to open database file")), qPrintable(r.error));
        // The failure is confined to the service centre connection: the main connection's look-up
        // still finds 李'四.
        QCOMPARE(report.lookUp(QStringLiteral("07'1")).name, QStringLiteral("李'四"));
    }
};

// The rules need no window, so a GUI-less application runs the tests.
QTEST_GUILESS_MAIN(TstDefectRules)
#include "tst_defectrules.moc"
