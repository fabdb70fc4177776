// The address book as users see it and the recipients of a send, without a window: what the send page
// and vek_notify look up, the rows they resolve to under each one's policy, and the statements sent.

#include "core/U_datamodule.h"
#include "core/addressbook.h"
#include "core/db/query.h"
#include "platform/system.h"
#include "plantrows.h"

#include <QTest>

using namespace vek;
using namespace vek::notices;

// These registrations let the data table carry lists of choices and the policy enum through
// QFETCH.
Q_DECLARE_METATYPE(QList<Choice>)
Q_DECLARE_METATYPE(ResolvePolicy)

namespace {

// 厂部 20 with 运行部 2001 (集控一值 200101: 张三 online, 李四 offline, 临时工 without a login name;
// 集控二值 200102: 赵七) and 检修部 2002 (电气班 200201: 王五, blank address, and a second row with his
// login name). 化验班 200301 is filed under a department 2003 that has no row. 外单位 30 is not shown.
struct Book {
    // The world is declared first, so it is built before and destroyed after the data module and
    // query that use its settings, workstation and databases.
    TestWorld w;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<db::Query> q;

    Book()
    {
        // Each string gives one row's values as code, name, login and address. They add a team
        // with a null login, a second row sharing login 10301, a team under the missing department
        // 2003, and the outside row 3001.
        writeAddressBook(w, {QStringLiteral("'200102','集控二值',null,''"),
                             QStringLiteral("'20010201','赵七','10241','10.0.0.7'"),
                             QStringLiteral("'20020102','王五（兼）','10301',''"),
                             QStringLiteral("'200301','化验班',null,''"),
                             QStringLiteral("'20030101','孙八','10401','10.0.0.9'"),
                             QStringLiteral("'3001','外单位人员','X1','10.0.0.30'")});
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        // Every look-up under test runs through this query on ADOConnection1, which is the
        // connection the traces below read.
        q = std::make_unique<db::Query>(&dm->ADOConnection1);
    }
    // In resolve, the GUID source captures a counter declared after the Book, so that counter is
    // destroyed first. Clearing the source here leaves no callable source pointing at it.
    ~Book() { w.workstation()->setGuidSource({}); }
};

// The statement that reads who an entry reaches.
QString members(const QString& code)
{
    // The code goes in through %1 with no quote doubling, so this helper suits digit codes only.
    // The line breaks and blanks must match the traced text exactly. Example: "2001" gives code
    // like '2001%', which reaches 2001, 200101, 20010101 and every other code that starts with it.
    return QStringLiteral("select code,name,vekyhm,zxip from tbl_dzb \r\n where code like '%1%'\r\n and vekyhm is not null \r\n and vekyhm<>''")
        .arg(code);
}

// Joining the four fields with '|' lets a whole list be compared in one QCOMPARE. An empty field
// shows as adjacent bars, as in "20|厂部||".
QStringList shown(const QList<Member>& rows)
{
    QStringList out;
    for (const Member& m : rows)
        out << m.code + QLatin1Char('|') + m.name + QLatin1Char('|') + m.login + QLatin1Char('|') + m.zxip;
    return out;
}

} // namespace

class TstAddressBook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows users see, with the statements that read them.
    void shownBook()
    {
        // Each test builds its own Book, so no rows or GUID sources carry over between tests.
        Book b;
        // Only statements issued after this point are traced; the rows written when the Book was
        // built are not among them.
        StatementTrace trace(b.w);
        // The whole book under 20 comes back in code order, department rows included. Row 3001 is
        // absent, and the address of three blanks comes back as stored, not trimmed.
        QCOMPARE(shown(shownAddressBook(*b.q)),
                 (QStringList{"20|厂部||", "2001|运行部||", "200101|集控一值||", "20010101|张三|10231|127.0.0.1",
                              "20010102|李四|10232|", "20010103|临时工||127.0.0.1", "200102|集控二值||",
                              "20010201|赵七|10241|10.0.0.7", "2002|检修部||", "200201|电气班||", "20020101|王五|10301|   ",
                              "20020102|王五（兼）|10301|", "200301|化验班||", "20030101|孙八|10401|10.0.0.9"}));
        // Only rows with a login are kept. Both rows with login 10301 remain, and the team rows
        // and the entry without a login drop out.
        QCOMPARE(shown(shownPeople(*b.q)),
                 (QStringList{"20010101|张三|10231|127.0.0.1", "20010102|李四|10232|", "20010201|赵七|10241|10.0.0.7",
                              "20020101|王五|10301|   ", "20020102|王五（兼）|10301|", "20030101|孙八|10401|10.0.0.9"}));
        const std::optional<Member> li = shownPerson(*b.q, QStringLiteral("10232"));
        QVERIFY(li);
        QCOMPARE(shown({*li}), QStringList{"20010102|李四|10232|"});
        QVERIFY(!shownPerson(*b.q, QStringLiteral("X1"))); // not in the book users see
        // A login containing a quote is still looked up: its statement below doubles the quote
        // inside the literal.
        QVERIFY(!shownPerson(*b.q, QStringLiteral("o'neil")));
        // Only rows without a login count as departments, and only under 20. A person's name
        // therefore finds nothing, and a name outside 20 finds nothing either.
        QCOMPARE(shownDepartmentsNamed(*b.q, QStringLiteral("运行部")), QStringList{"2001"});
        QCOMPARE(shownDepartmentsNamed(*b.q, QStringLiteral("外单位")), QStringList{});
        QCOMPARE(shownDepartmentsNamed(*b.q, QStringLiteral("张三")), QStringList{}); // a person, not a department
        // Every statement carries the same code like '20%' restriction that shownRows returns
        // below.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 (QStringList{"select code, name,vekyhm,zxip from tbl_dzb \r\n where code like '20%'\r\n order by code ",
                              "select code,name,vekyhm,zxip from tbl_dzb \r\n where code like '20%'\r\n and vekyhm is not null \r\n and vekyhm<>''\r\n order by code",
                              "select code,name,vekyhm,zxip from tbl_dzb \r\n where vekyhm='10232'\r\n and code like '20%'",
                              "select code,name,vekyhm,zxip from tbl_dzb \r\n where vekyhm='X1'\r\n and code like '20%'",
                              "select code,name,vekyhm,zxip from tbl_dzb \r\n where vekyhm='o''neil'\r\n and code like '20%'",
                              "select code from tbl_dzb \r\n where name='运行部'\r\n and (vekyhm is null or vekyhm='')\r\n and code like '20%'\r\n order by code",
                              "select code from tbl_dzb \r\n where name='外单位'\r\n and (vekyhm is null or vekyhm='')\r\n and code like '20%'\r\n order by code",
                              "select code from tbl_dzb \r\n where name='张三'\r\n and (vekyhm is null or vekyhm='')\r\n and code like '20%'\r\n order by code"}));
        QCOMPARE(shownRows(), QStringLiteral("code like '20%'"));
    }

    // The recipients of chosen entries: rows "GUID|name|login|address" in order, the departments cut
    // short, whether the send stopped, and the statements.
    void resolve_data()
    {
        QTest::addColumn<QList<Choice>>("chosen");
        QTest::addColumn<ResolvePolicy>("policy");
        QTest::addColumn<int>("noGuidAt"); // the GUID that cannot be made (1 is the first); 0: none
        QTest::addColumn<QStringList>("rows");
        // cut counts the departments whose remaining members were left out after a GUID failed.
        QTest::addColumn<int>("cut");
        // A stopped send yields no recipients at all, even those resolved before the failure.
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QStringList>("statements");

        // A person choice carries its code, name and login. A department choice carries only the
        // code that its look-up matches as a prefix.
        const Choice zhang = Choice::person(QStringLiteral("20010101"), QStringLiteral("张三"), QStringLiteral("10231"));
        const Choice wang = Choice::person(QStringLiteral("20020101"), QStringLiteral("王五"), QStringLiteral("10301"));
        const Choice run = Choice::department(QStringLiteral("2001"));
        const Choice team = Choice::department(QStringLiteral("200101"));
        const QString zhangRow = QStringLiteral("张三|10231|127.0.0.1");

        // The name and login come from the choice; only the address comes from the row.
        QTest::newRow("a person: the chosen name and login, the address read afresh")
            << QList<Choice>{zhang} << kSendPagePolicy << 0 << QStringList{"{G1}|" + zhangRow} << 0 << false
            << QStringList{members("20010101")};
        QTest::newRow("a person as chosen, whatever the row's name now")
            << QList<Choice>{Choice::person(QStringLiteral("20020101"), QStringLiteral("老王"), QStringLiteral("10301"))}
            << kNotifyPolicy << 0 << QStringList{"{G1}|老王|10301|   "} << 0 << false << QStringList{members("20020101")};
        // Department 2001 reaches the people of both its teams through the code prefix. Entry
        // 20010103 has no login and drops out, as do the department rows themselves.
        QTest::newRow("a department with teams: its people with a login name")
            << QList<Choice>{run} << kSendPagePolicy << 0
            << QStringList{"{G1}|" + zhangRow, "{G2}|李四|10232|", "{G3}|赵七|10241|10.0.0.7"} << 0 << false
            << QStringList{members("2001")};
        // The send page keeps repeats. The team adds 20010101 again, giving four rows, four GUIDs
        // and three statements.
        QTest::newRow("a repeated choice, send page: a row each time")
            << QList<Choice>{zhang, team, zhang} << kSendPagePolicy << 0
            << QStringList{"{G1}|" + zhangRow, "{G2}|" + zhangRow, "{G3}|李四|10232|", "{G4}|" + zhangRow} << 0 << false
            << QStringList{members("20010101"), members("200101"), members("20010101")};
        // Under vek_notify a login already reached is kept only at its first occurrence. The third
        // choice is not even looked up, and GUIDs are made only for the rows that are kept.
        QTest::newRow("a repeated choice, vek_notify: once, at the first")
            << QList<Choice>{zhang, team, zhang} << kNotifyPolicy << 0
            << QStringList{"{G1}|" + zhangRow, "{G2}|李四|10232|"} << 0 << false
            << QStringList{members("20010101"), members("200101")};
        // One statement covers all of 20 in code order. Login 10301 occurs on two rows, and only
        // the first, 20020101, is kept.
        QTest::newRow("everyone, vek_notify: each login once, in the order of codes")
            << QList<Choice>{Choice::everyone()} << kNotifyPolicy << 0
            << QStringList{"{G1}|" + zhangRow, "{G2}|李四|10232|", "{G3}|赵七|10241|10.0.0.7", "{G4}|王五|10301|   ",
                           "{G5}|孙八|10401|10.0.0.9"}
            << 0 << false
            << QStringList{"select code,name,vekyhm,zxip from tbl_dzb \r\n where code like '20%'\r\n and vekyhm is not null \r\n and vekyhm<>''\r\n order by code"};
        // Department 2003 has no row of its own, yet the prefix still reaches 20030101.
        QTest::newRow("a missing department: the people filed under it only")
            << QList<Choice>{Choice::department(QStringLiteral("2003"))} << kSendPagePolicy << 0
            << QStringList{"{G1}|孙八|10401|10.0.0.9"} << 0 << false << QStringList{members("2003")};
        QTest::newRow("an entry with no login name reaches nobody")
            << QList<Choice>{Choice::department(QStringLiteral("20010103"))} << kSendPagePolicy << 0 << QStringList{} << 0
            << false << QStringList{members("20010103")};
        // The second GUID fails inside 2001: the remaining members of 2001 are dropped and cut
        // becomes 1. The counter goes on, so the person gets G3 and is still looked up.
        QTest::newRow("no GUID in a department, send page: the rest of it is left out")
            << QList<Choice>{run, wang} << kSendPagePolicy << 2 << QStringList{"{G1}|" + zhangRow, "{G3}|王五|10301|   "} << 1
            << false << QStringList{members("2001"), members("20020101")};
        QTest::newRow("no GUID in a department, vek_notify: the send stops")
            << QList<Choice>{run, wang} << kNotifyPolicy << 2 << QStringList{} << 0 << true << QStringList{members("2001")};
        // Requests 1 to 3 serve 2001's members. The fourth, for the person, fails before that
        // person's statement is issued, so a person's GUID is made before the look-up.
        QTest::newRow("no GUID for a person, send page: the send stops before its look-up")
            << QList<Choice>{run, wang} << kSendPagePolicy << 4 << QStringList{} << 0 << true << QStringList{members("2001")};
        // The very first GUID fails, and no statement is issued at all.
        QTest::newRow("no GUID for a person, vek_notify: the send stops")
            << QList<Choice>{zhang, wang} << kNotifyPolicy << 1 << QStringList{} << 0 << true << QStringList{};
    }
    void resolve()
    {
        QFETCH(QList<Choice>, chosen);
        QFETCH(ResolvePolicy, policy);
        QFETCH(int, noGuidAt);
        QFETCH(QStringList, rows);
        QFETCH(int, cut);
        QFETCH(bool, stopped);
        QFETCH(QStringList, statements);
        Book b;
        int made = 0;
        // made counts every GUID request; the request numbered noGuidAt returns an empty string.
        // The numbers in the expected rows show which request served each recipient, so a gap such
        // as a missing G2 marks the failed request.
        b.w.workstation()->setGuidSource([&made, noGuidAt] { return ++made == noGuidAt ? QString() : QStringLiteral("{G%1}").arg(made); });
        StatementTrace trace(b.w);
        const Resolution r = resolveRecipients(*b.q, chosen, policy, *b.w.workstation());
        QStringList got;
        for (const Recipient& to : r.recipients)
            got << QStringList{to.guid, to.name, to.login, to.zxip}.join(QLatin1Char('|'));
        QCOMPARE(got, rows);
        QCOMPARE(r.departmentsCut, cut);
        QCOMPARE(r.stopped, stopped);
        // The exact statements show which look-ups ran and which were skipped after a stop or a
        // repeat.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")), statements);
    }

    // A look-up that fails reaches the caller.
    void failedLookUp()
    {
        Book b;
        // Dropping the table makes the department look-up fail inside the database.
        b.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_dzb"));
        // The failure must reach the caller as an error, rather than being swallowed into an empty
        // resolution.
        QVERIFY(errorOf([&] { resolveRecipients(*b.q, {Choice::department(QStringLiteral("2001"))}, kSendPagePolicy, *b.w.workstation()); }) != QStringLiteral("(no error)"));
    }
};

// The test runs without any window: the address book and the resolution need only a core
// application.
QTEST_GUILESS_MAIN(TstAddressBook)
#include "tst_addressbook.moc"
