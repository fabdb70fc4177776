// Who is online where: the address of this workstation in tbl_dzb.zxip, set for the user who logs in
// (and taken from whoever was online here before) and cleared when the user leaves; rows of other
// workstations stay as they are.

#include "core/U_datamodule.h"
#include "core/presence.h"
#include "testworld.h"

#include <QTest>

#include <memory>

using namespace vek;

namespace {

const QString kHere = QStringLiteral("10.1.2.3");
const QString kMain = QStringLiteral("ADOConnection1");

// 10231 online here, 10232 online at another workstation, KPTA1 and a department row offline.
struct World {
    TestWorld w;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Presence> presence;

    World()
    {
        w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','运行部',null,null);"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','10.1.2.3');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李''四','10''232','10.77.0.2');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20020301','#1机组甲值','KPTA1','')"));
        dm = std::make_unique<TDataModule1>(w.settings(), w.workstation());
        presence = std::make_unique<Presence>(*dm);
    }
    // Who is online where, by login name, in the order of the codes.
    QStringList online() const
    {
        QStringList out;
        for (const QStringList& r : w.rows(QStringLiteral("vek"), QStringLiteral("select vekyhm,zxip from tbl_dzb order by code")))
            out << r.join(QLatin1Char('@'));
        return out;
    }
};

} // namespace

class TstPresence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markOnline_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("another user takes this workstation")
            << kHere << "KPTA1"
            << QStringList{"<null>@<null>", "10231@", "10'232@10.77.0.2", "KPTA1@10.1.2.3"};
        QTest::newRow("the same user again")
            << kHere << "10231" << QStringList{"<null>@<null>", "10231@10.1.2.3", "10'232@10.77.0.2", "KPTA1@"};
        QTest::newRow("a user online elsewhere moves here")
            << kHere << "10'232" << QStringList{"<null>@<null>", "10231@", "10'232@10.1.2.3", "KPTA1@"};
        QTest::newRow("a name without a row: no one is online here")
            << kHere << "99999" << QStringList{"<null>@<null>", "10231@", "10'232@10.77.0.2", "KPTA1@"};
    }
    void markOnline()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        World c;
        StatementTrace trace(c.w);
        c.presence->markOnline(address, name);
        QCOMPARE(c.online(), after);
        QCOMPARE(trace.texts(kMain),
                 (QStringList{QStringLiteral("update tbl_dzb set zxip=''\r\n where zxip='%1'").arg(address),
                              QStringLiteral("update tbl_dzb set zxip='%1'\r\n where vekyhm='%2'")
                                  .arg(address, QString(name).replace(QLatin1Char('\''), QStringLiteral("''")))}));
    }

    // Leaving clears the user's own row and no other.
    void markOffline_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("online here") << "10231" << QStringList{"<null>@<null>", "10231@", "10'232@10.77.0.2", "KPTA1@"};
        QTest::newRow("quote in the name") << "10'232" << QStringList{"<null>@<null>", "10231@10.1.2.3", "10'232@", "KPTA1@"};
        QTest::newRow("no one logged in") << "" << QStringList{"<null>@<null>", "10231@10.1.2.3", "10'232@10.77.0.2", "KPTA1@"};
    }
    void markOffline()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        World c;
        StatementTrace trace(c.w);
        c.presence->markOffline(name);
        QCOMPARE(c.online(), after);
        QCOMPARE(trace.texts(kMain),
                 QStringList{QStringLiteral("update tbl_dzb set zxip='' \r\n where vekyhm='%1'")
                                 .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")))});
    }

    // A failing statement is thrown with the database's text.
    void failures()
    {
        World c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_dzb"));
        QVERIFY(errorOf([&] { c.presence->markOnline(kHere, QStringLiteral("10231")); }).contains(QStringLiteral("tbl_dzb")));
        QVERIFY(errorOf([&] { c.presence->markOffline(QStringLiteral("10231")); }).contains(QStringLiteral("tbl_dzb")));
    }
};

QTEST_GUILESS_MAIN(TstPresence)
#include "tst_presence.moc"
