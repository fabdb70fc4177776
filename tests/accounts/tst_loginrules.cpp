// The login's rules without a window: which directory authenticates a name, the statements sent, the
// current-user record, the online address moved in tbl_dzb, the registry values and autostart entry,
// the remembered login offered at the next start, the bound workstation and the version check.

#include "core/U_datamodule.h"
#include "core/login.h"
#include "platform/autostart.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "testworld.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace vek;
namespace reg = vek::platform::registry;

namespace {

const QString kKey = QStringLiteral("software\\VEK");
const QString kMain = QStringLiteral("ADOConnection1");
const QString kDirectory = QStringLiteral("ADOConnectionORA");

// The shift account KPTA1, two people in the directory and the address book, one of them online at
// another workstation, and this client's own version announced.
struct World {
    TestWorld w;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Login> login;
    const QString address = platform::localIPv4Address();

    explicit World(const QString& hrLocator = {})
    {
        qputenv("XDG_CONFIG_HOME", (w.dir() + QStringLiteral("/config")).toUtf8());
        w.sql(QStringLiteral("hr"), QStringLiteral(
            "insert into table_zd(code,name,rycode,password) values('2001','运行部',null,null);"
            "insert into table_zd(code,name,rycode,password) values('20010101','张三','10231','pw''1');"
            "insert into table_zd(code,name,rycode,password) values('20010102','李四','10232','1234');"
            "insert into table_zd(code,name,rycode,password) values('20010104','小写','kpta1','8888')"));
        w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_jxry(code,name,password,vekyhm) values('KPTA1','#1机组甲值','8888','KPTA1');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','10.77.0.2');"
            "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('20020301','#1机组甲值','KPTA1','','J');"
            "insert into tbl_sys(yhm,kl) values('softvercheck','2.1.2.7')"));
        Settings s = w.settings();
        s.server = QStringLiteral("10.9.8.7");
        if (!hrLocator.isEmpty())
            s.setDatabase(QStringLiteral("hr"), hrLocator);
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        dm->setExecutablePath(QStringLiteral(VEK_BIN_DIR "/P_vekclient"));
        login = std::make_unique<Login>(*dm);
    }
    // Who is online where, by login name.
    QStringList online() const
    {
        QStringList out;
        for (const QStringList& r : w.rows(QStringLiteral("vek"), QStringLiteral("select vekyhm,zxip from tbl_dzb order by code")))
            out << r.join(QLatin1Char('@'));
        return out;
    }
    QString regText(const QString& name) const
    {
        const auto v = reg::read(kKey, name);
        if (!v)
            return QStringLiteral("<missing>");
        return v->kind == reg::Kind::Dword ? QStringLiteral("dword:%1").arg(v->dword) : v->text;
    }
    void writeRegistry(const QByteArray& body) const
    {
        QFile f(reg::filePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\VEK]\r\n" + body);
    }
};

QString lit(const QString& s)
{
    return QString(s).replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

class TstLoginRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shiftAccounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shift");
        for (const char* n : {"KPTA1", "KPTA2", "KPRB3", "KPRB4", "KPRB5", "KPWC1", "KPWC3", "MFKP", "DGKP", "SNKP"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
        for (const char* n : {"kpta1", "KPTA3", "KPTA1 ", " MFKP", "KPWC2", "", "10231"})
            QTest::newRow(qPrintable(QStringLiteral("not: '%1'").arg(QLatin1String(n)))) << QString::fromLatin1(n) << false;
    }
    void shiftAccounts()
    {
        QFETCH(QString, name);
        QFETCH(bool, shift);
        QCOMPARE(Login::isShiftAccount(name), shift);
    }

    // Shift accounts authenticate in the main catalog, everyone else in the personnel directory; a
    // login moves the online mark of this workstation to the user and checks the version.
    void logIn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("xm");   // "" when refused
        QTest::addColumn<QString>("code");
        QTest::newRow("shift account") << "KPTA1" << "8888" << "#1机组甲值" << "KPTA1";
        QTest::newRow("staff number") << "10231" << "pw'1" << "张三" << "20010101";
        QTest::newRow("lower-case shift name: the directory") << "kpta1" << "8888" << "小写" << "20010104";
        QTest::newRow("someone online elsewhere") << "10232" << "1234" << "李四" << "20010102";
        QTest::newRow("shift account, wrong password") << "KPTA1" << "8889" << "" << "";
        QTest::newRow("directory, wrong password") << "10231" << "pw" << "" << "";
        QTest::newRow("directory, password of another") << "10231" << "1234" << "" << "";
        QTest::newRow("a name that is no one's") << "99999" << "pw'1" << "" << "";
        QTest::newRow("a quote in the name") << "x' or '1'='1" << "x' or '1'='1" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void logIn()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, xm);
        QFETCH(QString, code);
        World c;
        const QStringList before = c.online();
        StatementTrace trace(c.w);
        const Login::Result r = c.login->logIn(name, password, false);

        const bool shift = Login::isShiftAccount(name);
        const QString check = shift ? QStringLiteral("select * from tbl_jxry\r\n where code='%1'\r\n and password='%2'")
                                    : QStringLiteral("select * from table_zd\r\n where rycode='%1'\r\n and password='%2'");
        QStringList main;
        QStringList directory;
        (shift ? main : directory) << check.arg(lit(name), lit(password));
        const rryxx& u = c.dm->cur_user;
        if (xm.isEmpty()) {
            QCOMPARE(r.status, Login::Result::Refused);
            QVERIFY(u.cur_yhm.isEmpty() && u.cur_xm.isEmpty() && u.cur_ip.isEmpty() && u.cur_code.isEmpty());
            QCOMPARE(c.online(), before);
            QVERIFY(!QFile::exists(reg::filePath()));
            QVERIFY(!QFile::exists(platform::autostartEntryPath()));
        } else {
            QCOMPARE(r.status, Login::Result::LoggedIn);
            QCOMPARE(r.error, QString());
            QCOMPARE(r.versionError, QString());
            QVERIFY(!r.newerVersion);
            QCOMPARE(u.cur_xm, xm);
            QCOMPARE(u.cur_yhm, name);
            QCOMPARE(u.cur_kl, password);
            QCOMPARE(u.cur_code, code);
            QCOMPARE(u.cur_ip, c.address);
            main << QStringLiteral("update tbl_dzb set zxip=''\r\n where zxip='%1'").arg(c.address)
                 << QStringLiteral("update tbl_dzb set zxip='%1'\r\n where vekyhm='%2'").arg(c.address, name)
                 << QStringLiteral("select kl from tbl_sys where yhm='softvercheck'");
            // Only this user is online at this workstation; whoever is online elsewhere stays.
            QStringList expected;
            for (const QString& row : before) {
                const QString who = row.section(QLatin1Char('@'), 0, 0);
                const QString at = row.section(QLatin1Char('@'), 1);
                expected << who + QLatin1Char('@') + (who == name ? c.address : at);
            }
            QCOMPARE(c.online(), expected);
            // The server address and the autostart entry are written whether the login is remembered
            // or not; the login itself only when it is.
            QCOMPARE(c.regText(QStringLiteral("ip")), QStringLiteral("10.9.8.7"));
            QCOMPARE(c.regText(QStringLiteral("sfzddl")), QStringLiteral("<missing>"));
            QCOMPARE(c.regText(QStringLiteral("yhm")), QStringLiteral("<missing>"));
            QVERIFY(QFile::exists(platform::autostartEntryPath()));
        }
        QCOMPARE(trace.texts(kMain), main);
        QCOMPARE(trace.texts(kDirectory), directory);
    }

    // Two logins at one workstation: the first user is no longer online there.
    void secondUserTakesTheWorkstation()
    {
        World c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='%1' where vekyhm='KPTA1'").arg(c.address));
        QCOMPARE(c.login->logIn(QStringLiteral("10231"), QStringLiteral("pw'1"), false).status, Login::Result::LoggedIn);
        QCOMPARE(c.online(), (QStringList{QStringLiteral("10231@") + c.address, QStringLiteral("10232@10.77.0.2"),
                                          QStringLiteral("KPTA1@")}));
        QCOMPARE(c.login->logIn(QStringLiteral("10232"), QStringLiteral("1234"), false).status, Login::Result::LoggedIn);
        QCOMPARE(c.online(), (QStringList{QStringLiteral("10231@"), QStringLiteral("10232@") + c.address,
                                          QStringLiteral("KPTA1@")}));
        QCOMPARE(c.dm->cur_user.cur_yhm, QStringLiteral("10232"));
    }

    // A remembered login is written to the registry and offered at the next start; a later login
    // that is not remembered keeps what was remembered.
    void rememberedLogin()
    {
        World c;
        QCOMPARE(c.login->logIn(QStringLiteral("10231"), QStringLiteral("pw'1"), true).status, Login::Result::LoggedIn);
        QCOMPARE(c.regText(QStringLiteral("sfzddl")), QStringLiteral("dword:1"));
        QCOMPARE(c.regText(QStringLiteral("yhm")), QStringLiteral("10231"));
        QCOMPARE(c.regText(QStringLiteral("kl")), QStringLiteral("pw'1"));
        QCOMPARE(c.regText(QStringLiteral("ip")), QStringLiteral("10.9.8.7"));

        const Login::Start start = Login(*c.dm).start();
        QCOMPARE(start.openError, QString());
        QCOMPARE(start.remembered.name, std::optional<QString>(QStringLiteral("10231")));
        QCOMPARE(start.remembered.password, std::optional<QString>(QStringLiteral("pw'1")));
        QVERIFY(start.remembered.remember);

        QCOMPARE(c.login->logIn(QStringLiteral("KPTA1"), QStringLiteral("8888"), false).status, Login::Result::LoggedIn);
        QCOMPARE(c.regText(QStringLiteral("yhm")), QStringLiteral("10231"));
        QCOMPARE(c.regText(QStringLiteral("kl")), QStringLiteral("pw'1"));
    }

    // What the start offers from the registry, and how far the read came (log.txt). A value of the
    // wrong type ends the read: what was read before it is still offered, the box stays unchecked.
    void remembered_data()
    {
        QTest::addColumn<QByteArray>("body"); // "<none>": no registry file
        QTest::addColumn<QString>("name");     // "<unset>": the box is left as it is
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QStringList>("log");
        const QString b = QStringLiteral("B reg :=Tregistry.Create;");
        const QString o = QStringLiteral("E reg.OpenKey");
        const QString e = QStringLiteral("E sfzddl");
        QTest::newRow("no file") << QByteArray("<none>") << "<unset>" << "<unset>" << false << QStringList{b, ""};
        QTest::newRow("no flag") << QByteArray("\"yhm\"=\"10231\"\r\n") << "<unset>" << "<unset>" << false
                                 << QStringList{b, o, ""};
        QTest::newRow("flag off") << QByteArray("\"sfzddl\"=dword:00000000\r\n\"yhm\"=\"10231\"\r\n") << "<unset>" << "<unset>"
                                  << false << QStringList{b, o, e, ""};
        QTest::newRow("remembered") << QByteArray("\"sfzddl\"=dword:00000001\r\n\"yhm\"=\"10231\"\r\n\"kl\"=\"pw'1\"\r\n")
                                    << "10231" << "pw'1" << true << QStringList{b, o, e, ""};
        QTest::newRow("remembered, no values") << QByteArray("\"sfzddl\"=dword:00000003\r\n") << "" << "" << true
                                               << QStringList{b, o, e, ""};
        QTest::newRow("password of the wrong type")
            << QByteArray("\"sfzddl\"=dword:00000001\r\n\"yhm\"=\"10231\"\r\n\"kl\"=dword:00000001\r\n") << "10231" << "<unset>"
            << false << QStringList{b, o, ""};
        QTest::newRow("name of the wrong type") << QByteArray("\"sfzddl\"=dword:00000001\r\n\"yhm\"=dword:00000001\r\n")
                                                << "<unset>" << "<unset>" << false << QStringList{b, o, ""};
        QTest::newRow("flag of the wrong type") << QByteArray("\"sfzddl\"=hex:01\r\n\"yhm\"=\"10231\"\r\n") << "<unset>"
                                                << "<unset>" << false << QStringList{b, o, ""};
    }
    void remembered()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, remember);
        QFETCH(QStringList, log);
        World c;
        if (body != "<none>")
            c.writeRegistry(body);
        QFile::remove(QStringLiteral("log.txt"));
        const Login::Start start = c.login->start();
        const auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("<unset>"); };
        QCOMPARE(text(start.remembered.name), name);
        QCOMPARE(text(start.remembered.password), password);
        QCOMPARE(start.remembered.remember, remember);
        QFile f(QStringLiteral("log.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")), log);
        QVERIFY(!start.bound);
    }

    // A workstation bound in tbl_sys comes up without a login; only a binding of this address counts.
    void boundWorkstation_data()
    {
        QTest::addColumn<QString>("bound"); // sfbdip
        QTest::addColumn<bool>("here");     // the row names this workstation's address
        QTest::addColumn<bool>("result");
        QTest::newRow("bound here") << "是" << true << true;
        QTest::newRow("bound elsewhere") << "是" << false << false;
        QTest::newRow("listed here, not bound") << "否" << true << false;
        QTest::newRow("listed here, binding empty") << "" << true << false;
    }
    void boundWorkstation()
    {
        QFETCH(QString, bound);
        QFETCH(bool, here);
        QFETCH(bool, result);
        World c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_sys(yhm,kl,sfbdip,ip) values('kiosk','','%1','%2')")
                                           .arg(bound, here ? c.address : QStringLiteral("10.77.0.9")));
        StatementTrace trace(c.w);
        const Login::Start start = c.login->start();
        QCOMPARE(start.bound, result);
        QCOMPARE(start.boundError, QString());
        QCOMPARE(trace.texts(kMain),
                 QStringList{QStringLiteral("select * from tbl_sys \r\nwhere sfbdip='是' \r\nand ip='%1'").arg(c.address)});
        QCOMPARE(trace.texts(kDirectory), QStringList());
        // Nothing is written and no one is logged in by the check.
        QVERIFY(!QFile::exists(reg::filePath()));
        QVERIFY(c.dm->cur_user.cur_yhm.isEmpty());
    }

    // The personnel directory out of reach: the start reports it and does nothing else; a directory
    // login fails with the driver's text and writes nothing, a shift account still logs in.
    void directoryOutOfReach()
    {
        TestWorld elsewhere;
        World c(QStringLiteral("sqlite:") + elsewhere.dir() + QStringLiteral("/gone/hr.sqlite"));
        QFile::remove(QStringLiteral("log.txt"));
        const Login::Start start = c.login->start();
        QVERIFY2(start.openError.contains(QStringLiteral("unable to open database file")), qPrintable(start.openError));
        QVERIFY(!QFile::exists(QStringLiteral("log.txt")));

        const Login::Result failed = c.login->logIn(QStringLiteral("10231"), QStringLiteral("pw'1"), true);
        QCOMPARE(failed.status, Login::Result::Failed);
        QVERIFY2(failed.error.contains(QStringLiteral("unable to open database file")), qPrintable(failed.error));
        QVERIFY(c.dm->cur_user.cur_yhm.isEmpty());
        QVERIFY(!QFile::exists(reg::filePath()));

        const Login::Result shift = c.login->logIn(QStringLiteral("KPTA1"), QStringLiteral("8888"), false);
        QCOMPARE(shift.status, Login::Result::LoggedIn);
        QCOMPARE(c.dm->cur_user.cur_xm, QStringLiteral("#1机组甲值"));
    }

    // The version announced in tbl_sys after a login: newer asks for the upgrade, a malformed one is
    // reported and the login stands.
    void versionCheck_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("error");
        QTest::newRow("the same") << "2.1.2.7" << false << "";
        QTest::newRow("older") << "2.1.1.9" << false << "";
        QTest::newRow("newer") << "2.1.2.8" << true << "";
        QTest::newRow("much newer") << "3.0.0.0" << true << "";
        QTest::newRow("three parts") << "2.1.2" << false << "'' is not a valid integer value";
        QTest::newRow("five parts") << "2.1.2.7.1" << false << "'7.1' is not a valid integer value";
    }
    void versionCheck()
    {
        QFETCH(QString, announced);
        QFETCH(bool, newer);
        QFETCH(QString, error);
        World c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_sys set kl='%1' where yhm='softvercheck'").arg(announced));
        const Login::Result r = c.login->logIn(QStringLiteral("10231"), QStringLiteral("pw'1"), false);
        QCOMPARE(r.status, Login::Result::LoggedIn);
        QCOMPARE(r.newerVersion, newer);
        QCOMPARE(r.versionError, error);
        QCOMPARE(c.dm->cur_user.cur_yhm, QStringLiteral("10231"));
        QCOMPARE(c.online().value(0), QStringLiteral("10231@") + c.address);
    }

    // The catalog failing at the version check is a failed statement of the login, not a bad
    // version: the driver's text is the login's error and the dialog stays.
    void versionQueryFails()
    {
        World c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral("drop table tbl_sys"));
        const Login::Result r = c.login->logIn(QStringLiteral("10231"), QStringLiteral("pw'1"), false);
        QCOMPARE(r.status, Login::Result::Failed);
        QVERIFY2(r.error.contains(QStringLiteral("tbl_sys")), qPrintable(r.error));
        QCOMPARE(r.versionError, QString());
        QCOMPARE(r.newerVersion, false);
    }

    // The hidden server-address editor's value: read without creating anything, written as typed.
    void serverAddress()
    {
        World c;
        QCOMPARE(Login::serverAddress(), QString());
        QVERIFY(!QFile::exists(reg::filePath()));
        QVERIFY(Login::setServerAddress(QStringLiteral("10.1.2.3")));
        QCOMPARE(Login::serverAddress(), QStringLiteral("10.1.2.3"));
        QCOMPARE(c.regText(QStringLiteral("ip")), QStringLiteral("10.1.2.3"));
        c.writeRegistry("\"ip\"=dword:00000001\r\n");
        QCOMPARE(Login::serverAddress(), QString()); // no string: nothing to show
    }
};

QTEST_GUILESS_MAIN(TstLoginRules)
#include "tst_loginrules.moc"
