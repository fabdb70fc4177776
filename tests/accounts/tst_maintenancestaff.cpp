// The maintenance staff without a window: the rows of tbl_jxry with their number and OA name, the
// staff-number look-up, the OA name stored at every save, the checks of a new row and what each of
// them says, a changed row stored without checks, and a row someone else changed or deleted.

#include "core/U_datamodule.h"
#include "core/maintenancestaff.h"
#include "plantrows.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace vek;
using State = MaintenanceStaff::State;
using Said = MaintenanceStaff::Said;

namespace {

const QString kVek = QStringLiteral("ADOConnection1");
const QString kHr = QStringLiteral("ADOConnectionORA");
const QString kKpta = QStringLiteral("KPTA1|一值甲|p'w|KPTA1|<null>|<null>");
const QString kLi = QStringLiteral("4083020107|李'四|<null>|07'1|汽机|检修一班");
const QString kZhou = QStringLiteral("4083020108|周七|<null>|0108|<null>|检修一班");

// A department with a team, two people in the directory (0109 has personnel records but no directory
// row), the shift account and one person configured; the rows read.
struct World {
    TestWorld w;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<MaintenanceStaff> staff;

    World()
    {
        writeMaintenanceDepartment(w);
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        staff = std::make_unique<MaintenanceStaff>(*dm);
        staff->open();
    }
    QStringList jxry() const
    {
        return w.lines(QStringLiteral("vek"), QStringLiteral("select code,name,password,vekyhm,zy,bz from tbl_jxry order by rowid"));
    }
    QStringList oaNames() const
    {
        return w.lines(QStringLiteral("vek"), QStringLiteral("select code,oayhm from tbl_dzb order by code"));
    }
    // The rows as shown: number, code, name, staff number, OA name.
    QStringList shown() const
    {
        QStringList out;
        for (int r = 0; r < staff->count(); ++r) {
            QStringList cells;
            for (const char* f : {"xh", "code", "name", "vekyhm", "oayhm"})
                cells << staff->displayValue(r, QString::fromLatin1(f));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    void exec(const QString& statement) const { w.statement(QStringLiteral("vek"), statement); }
    // A new row filled through the look-up of `staffNumber`.
    void addByLookup(const QString& staffNumber)
    {
        staff->append();
        staff->setFieldValue(QStringLiteral("vekyhm"), staffNumber);
        const Said said = staff->lookUp(staffNumber);
        QVERIFY(said.nothing());
    }
};

QString lit(QString s)
{
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The statements that change data.
QStringList writes(const StatementTrace& t)
{
    QStringList out;
    for (const QString& s : t.texts())
        if (s.startsWith(QLatin1String("update")) || s.startsWith(QLatin1String("insert")) || s.startsWith(QLatin1String("delete")))
            out << s.section(QStringLiteral("\r\n"), 0, 0);
    return out;
}

} // namespace

class TstMaintenanceStaff : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opening()
    {
        World c;
        StatementTrace trace(c.w);
        c.staff->open();
        QCOMPARE(trace.texts(kVek).value(0), QStringLiteral("select vekyhm,oayhm from tbl_dzb "));
        QCOMPARE(c.staff->state(), State::Browse);
        QCOMPARE(c.staff->current(), 1);
        QCOMPARE(c.shown(), (QStringList{"1|KPTA1|一值甲|KPTA1|", "2|4083020107|李'四|07'1|oa.li"}));
        QVERIFY(c.staff->isComputed(QStringLiteral("xh")) && c.staff->isComputed(QStringLiteral("oayhm")));
        QVERIFY(!c.staff->isComputed(QStringLiteral("name")));
        // The OA name of the current row, read now.
        c.staff->setCurrent(2);
        c.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set oayhm='oa.new' where vekyhm='07''1'"));
        trace.statements.clear();
        QCOMPARE(c.staff->oaName(), QStringLiteral("oa.new"));
        QCOMPARE(trace.texts(kVek), QStringList{QStringLiteral("select oayhm as oa from tbl_dzb \r\n where vekyhm = '07''1'")});
        c.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_dzb"));
        QVERIFY(errorOf([&] { c.staff->oaName(); }).contains(QStringLiteral("tbl_dzb")));
        QVERIFY(errorOf([&] { c.staff->open(); }).contains(QStringLiteral("tbl_dzb")));
    }

    void lookUp_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("staffNumber");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("row"); // code, name, bz of the current row afterwards
        QTest::newRow("adding") << true << "0108" << "" << QStringList{"4083020108", "周七", "检修一班"};
        QTest::newRow("browsing: the row is left alone") << false << "0108" << "" << QStringList{"KPTA1", "一值甲", ""};
        QTest::newRow("unknown staff number") << true << "0999" << "工号录入不正确" << QStringList{"", "", ""};
        QTest::newRow("quote in the staff number") << true << "0'1" << "工号录入不正确" << QStringList{"", "", ""};
    }
    void lookUp()
    {
        QFETCH(bool, adding);
        QFETCH(QString, staffNumber);
        QFETCH(QString, tip);
        QFETCH(QStringList, row);
        World c;
        if (adding)
            c.staff->append();
        StatementTrace trace(c.w);
        const Said said = c.staff->lookUp(staffNumber);
        QCOMPARE(said.tip, tip);
        QCOMPARE(said.error, QString());
        QCOMPARE((QStringList{c.staff->fieldValue(QStringLiteral("code")), c.staff->fieldValue(QStringLiteral("name")),
                              c.staff->fieldValue(QStringLiteral("bz"))}),
                 row);
        QCOMPARE(trace.texts(kHr),
                 QStringList{QStringLiteral("select rycode as code,ryname as name ,bmm,(select name from table_zd where code = "
                                            "substr(t.bmm,1,length(bmm)-2)) as bmmc from table_person t \r\n where rycode =") +
                             lit(staffNumber)});
        QCOMPARE(c.staff->state(), adding ? State::Insert : State::Browse);
        QCOMPARE(c.jxry(), (QStringList{kKpta, kLi}));
    }

    void lookUpFails()
    {
        World c;
        c.w.sql(QStringLiteral("hr"), QStringLiteral("drop table table_person"));
        c.staff->append();
        const Said said = c.staff->lookUp(QStringLiteral("0108"));
        QCOMPARE(said.tip, QString());
        QVERIFY2(said.error.contains(QStringLiteral("table_person")), qPrintable(said.error));
    }

    // A new row: the OA name first, then the directory check, the duplicate check and the insert.
    void saveNewRow_data()
    {
        QTest::addColumn<QString>("staffNumber"); // looked up
        QTest::addColumn<QString>("name");        // as saved ("" the looked-up one)
        QTest::addColumn<QString>("trigger");     // on the main catalog ("" none)
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<int>("state");
        const QString oa = QStringLiteral("update tbl_dzb set oayhm = 'oa''new'");
        QTest::newRow("stored") << "0108" << "" << "" << "增加成功！" << QStringList{kKpta, kLi, kZhou}
                                << QStringList{oa, "insert into tbl_jxry(code,name,vekyhm,bz)"}
                                << int(State::Browse);
        QTest::newRow("not in the directory") << "0109" << "" << "" << "人员信息录入不正确！" << QStringList{kKpta, kLi}
                                              << QStringList{oa} << int(State::Insert);
        QTest::newRow("name differs from the directory") << "0108" << "周 七" << "" << "人员信息录入不正确！"
                                                         << QStringList{kKpta, kLi} << QStringList{oa} << int(State::Insert);
        QTest::newRow("already configured") << "07'1" << "" << "" << "人员信息已经存在！" << QStringList{kKpta, kLi}
                                            << QStringList{oa} << int(State::Insert);
        QTest::newRow("insert refused")
            << "0108" << ""
            << "create trigger no_new before insert on tbl_jxry begin select raise(abort, 'insert refused'); end"
            << "增加失败！" << QStringList{kKpta, kLi} << QStringList{oa, "insert into tbl_jxry(code,name,vekyhm,bz)"}
            << int(State::Insert);
    }
    void saveNewRow()
    {
        QFETCH(QString, staffNumber);
        QFETCH(QString, name);
        QFETCH(QString, trigger);
        QFETCH(QString, tip);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, written);
        QFETCH(int, state);
        World c;
        if (!trigger.isEmpty())
            c.exec(trigger);
        c.addByLookup(staffNumber);
        const MaintenanceStaff::Entry entry{c.staff->fieldValue(QStringLiteral("code")),
                                            name.isEmpty() ? c.staff->fieldValue(QStringLiteral("name")) : name, staffNumber,
                                            QStringLiteral("oa'new")};
        StatementTrace trace(c.w);
        const Said said = c.staff->save(entry);
        QCOMPARE(said.tip, tip);
        QCOMPARE(said.error, QString());
        QCOMPARE(c.jxry(), rows);
        QCOMPARE(writes(trace), written);
        QCOMPARE(int(c.staff->state()), state);
        QCOMPARE(trace.texts(kVek).value(0), QStringLiteral("update tbl_dzb set oayhm = 'oa''new'\r\n where vekyhm = ") + lit(staffNumber));
        QCOMPARE(trace.texts(kHr).value(0), QStringLiteral("select * from table_zd \r\n where code =%1\r\n and name =%2\r\n and rycode =%3")
                                                .arg(lit(entry.code), lit(entry.name), lit(staffNumber)));
        // The OA name is stored whatever became of the row.
        QCOMPARE(c.w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_dzb where oayhm='oa''new'")),
                 staffNumber == QStringLiteral("0109") ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // Without a staff number no OA name is stored: the statement would reach every address-book row
    // without one (the departments). A failing OA statement ends the save with its text.
    void oaName()
    {
        World c;
        c.staff->append();
        StatementTrace trace(c.w);
        const Said said = c.staff->save({QStringLiteral("4083"), QStringLiteral("检修部"), QString(), QStringLiteral("oa.dept")});
        QCOMPARE(said.tip, QStringLiteral("人员信息录入不正确！"));
        QCOMPARE(writes(trace), QStringList());
        QCOMPARE(c.oaNames(), (QStringList{"4083|<null>", "4083020107|oa.li", "4083020108|oa.zhou"}));

        c.exec(QStringLiteral("create trigger no_oa before update on tbl_dzb begin select raise(abort, 'oa refused'); end"));
        trace.statements.clear();
        const Said failed = c.staff->save({QStringLiteral("4083020108"), QStringLiteral("周七"), QStringLiteral("0108"), QStringLiteral("x")});
        QCOMPARE(failed.tip, QString());
        QVERIFY2(failed.error.contains(QStringLiteral("oa refused")), qPrintable(failed.error));
        QCOMPARE(trace.texts().size(), 1); // no check after it
        QCOMPARE(c.staff->state(), State::Insert);
    }

    // A changed row is stored as it is, without a check; a browsed row only has its OA name stored.
    void saveChangedRow()
    {
        World c;
        c.staff->setCurrent(2);
        StatementTrace trace(c.w);
        QVERIFY(c.staff->save({QStringLiteral("4083020107"), QStringLiteral("李'四"), QStringLiteral("07'1"), QStringLiteral("oa.li2")}).nothing());
        QCOMPARE(writes(trace), QStringList{QStringLiteral("update tbl_dzb set oayhm = 'oa.li2'")});
        c.staff->edit();
        c.staff->setFieldValue(QStringLiteral("name"), QStringLiteral("无'此人"));
        trace.statements.clear();
        QVERIFY(c.staff->save({QStringLiteral("4083020107"), QStringLiteral("无'此人"), QStringLiteral("07'1"), QStringLiteral("oa.li2")}).nothing());
        QCOMPARE(trace.texts(kHr), QStringList());
        QCOMPARE(writes(trace), (QStringList{QStringLiteral("update tbl_dzb set oayhm = 'oa.li2'"), QStringLiteral("update tbl_jxry")}));
        QCOMPARE(c.jxry(), (QStringList{kKpta, "4083020107|无'此人|<null>|07'1|汽机|检修一班"}));
        QCOMPARE(c.staff->state(), State::Browse);
    }

    // Another administrator deleted or changed the row meanwhile: nothing is stored or deleted, the
    // user is told, and the rows are read again as the table now is. Any other failure is the
    // database's text.
    void rowGone_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleting"); // else editing
        QTest::addColumn<QStringList>("after");
        QTest::newRow("deleted, then edited here") << "delete from tbl_jxry where vekyhm='07''1'" << false << QStringList{kKpta};
        QTest::newRow("changed, then edited here") << "update tbl_jxry set zy='锅炉' where vekyhm='07''1'" << false
                                                   << QStringList{kKpta, "4083020107|李'四|<null>|07'1|锅炉|检修一班"};
        QTest::newRow("changed, then deleted here") << "update tbl_jxry set zy='锅炉' where vekyhm='07''1'" << true
                                                    << QStringList{kKpta, "4083020107|李'四|<null>|07'1|锅炉|检修一班"};
    }
    void rowGone()
    {
        QFETCH(QString, other);
        QFETCH(bool, deleting);
        QFETCH(QStringList, after);
        World c;
        c.staff->setCurrent(2);
        c.w.sql(QStringLiteral("vek"), other);
        Said said;
        if (deleting) {
            const QString error = errorOf([&] { c.staff->remove(); });
            QCOMPARE(error, db::Table::kRowGone);
            said = c.staff->storeFailed(VekError(error));
        } else {
            c.staff->edit();
            c.staff->setFieldValue(QStringLiteral("name"), QStringLiteral("李五"));
            said = c.staff->save({QStringLiteral("4083020107"), QStringLiteral("李五"), QStringLiteral("07'1"), QStringLiteral("oa.li")});
        }
        QCOMPARE(said.tip, db::Table::kRowGone + QStringLiteral("列表已重新读取。"));
        QCOMPARE(said.error, QString());
        QCOMPARE(c.jxry(), after);
        QCOMPARE(c.staff->state(), State::Browse);
        QCOMPARE(c.staff->count(), after.size());
        QCOMPARE(c.staff->current(), after.size()); // the same place, or the last row
        QCOMPARE(c.staff->storeFailed(VekError(QStringLiteral("disk full"))).error, QStringLiteral("disk full"));
    }

    // The forms for a window: the rows stay as they are until the outcome comes, and it is the
    // waiting form's; a context gone by then takes nothing.
    void withoutWaiting()
    {
        World c;
        c.addByLookup(QStringLiteral("0108"));
        QObject window;
        std::optional<Said> saved;
        {
            WorkerGate gate(c.dm->worker());
            c.staff->saveLater({QStringLiteral("4083020108"), QStringLiteral("周七"), QStringLiteral("0108"), QStringLiteral("oa'new")},
                               &window, [&](const Said& said) { saved = said; });
            QCOMPARE(c.staff->state(), State::Insert);
        }
        QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 60000);
        QCOMPARE(saved->tip, QStringLiteral("增加成功！"));
        QCOMPARE(c.staff->state(), State::Browse);
        QCOMPARE(c.jxry(), (QStringList{kKpta, kLi, kZhou}));
        QCOMPARE(c.shown().value(2), QStringLiteral("3|4083020108|周七|0108|oa.zhou"));

        // A delete of a row someone else changed: the rows read again.
        c.staff->setCurrent(2);
        c.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_jxry set zy='锅炉' where vekyhm='07''1'"));
        std::optional<QString> removed;
        c.staff->removeLater(&window, [&](const QString& error) { removed = error; });
        QTRY_VERIFY_WITH_TIMEOUT(removed.has_value(), 60000);
        QCOMPARE(*removed, db::Table::kRowGone);
        std::optional<Said> told;
        c.staff->storeFailedLater(*removed, &window, [&](const Said& said) { told = said; });
        QTRY_VERIFY_WITH_TIMEOUT(told.has_value(), 60000);
        QCOMPARE(told->tip, db::Table::kRowGone + QStringLiteral("列表已重新读取。"));
        QCOMPARE(c.staff->count(), 3);
        QCOMPARE(c.staff->current(), 2);

        bool delivered = false;
        {
            QObject closed;
            c.staff->lookUpLater(QStringLiteral("0108"), &closed, [&](const Said&) { delivered = true; });
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.dm->worker().pending(), 0, 60000);
        QVERIFY(!delivered);
    }

    void removeRow()
    {
        World c;
        StatementTrace trace(c.w);
        c.staff->remove();
        QCOMPARE(writes(trace).size(), 1);
        QVERIFY(writes(trace).first().startsWith(QLatin1String("delete from tbl_jxry")));
        QCOMPARE(c.jxry(), QStringList{kLi});
        QCOMPARE(c.shown(), QStringList{"1|4083020107|李'四|07'1|oa.li"});
    }
};

QTEST_GUILESS_MAIN(TstMaintenanceStaff)
#include "tst_maintenancestaff.moc"
