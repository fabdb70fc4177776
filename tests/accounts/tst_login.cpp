// The login dialog: the two directories, the current-user record, the registry and autostart entry,
// the trace file, the online address, the version check, the bound workstation and the hidden
// server-address editor.

#include "core/U_datamodule.h"
#include "accounts/U_dl.h"
#include "platform/autostart.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "testgui.h"
#include "shell/handover.h"
#include "vekapplication.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace vek;
namespace reg = vek::platform::registry;

namespace {

// The registry key the tests read through regText and write to directly; the file traceFile writes
// names the same path under HKEY_LOCAL_MACHINE.
const QString kKey = QStringLiteral("software\\VEK");

// A world with a few people, the shift account KPTA1 and the client's own version announced.
struct LoginWorld {
    TestWorld w;
    // Collects every message box raised while the world lives; tests check its boxes for count,
    // text, caption and flags, and expect it empty after a clean login or show.
    MessageRecorder boxes;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tdl> dl;
    // The address a successful login must store in tbl_dzb.zxip and in cur_user.cur_ip; any other
    // row already holding it is cleared first, as twoUsersAtOneWorkstation shows.
    QString address = platform::localIPv4Address();

    // An empty hrLocator keeps the world's own hr database; unreachablePersonnelDirectory passes a
    // sqlite: locator in a folder that does not exist.
    explicit LoginWorld(const QString& hrLocator = {})
    {
        // Points the XDG configuration folder into the world's own folder, so nothing a test
        // writes there reaches the real one or the next test.
        qputenv("XDG_CONFIG_HOME", (w.dir() + QStringLiteral("/config")).toUtf8());
        // Doubled quotes are SQL escapes: 'pw''1' stores pw'1. The 2001 row has no rycode or
        // password, the O'K% row tests quoting and percent signs, and the lower-case kpta1 row
        // shares the shift account's name in another case.
        w.sql(QStringLiteral("hr"), QStringLiteral(
            "insert into table_zd(code,name,rycode,password) values('2001','运行部',null,null);"
            "insert into table_zd(code,name,rycode,password) values('20010101','张三','10231','pw''1');"
            "insert into table_zd(code,name,rycode,password) values('20010102','李四','10232','1234');"
            "insert into table_zd(code,name,rycode,password) values('40830201','陈晓燕','10402','1234');"
            "insert into table_zd(code,name,rycode,password) values('20010103','O''Neil 王','O''K%张','p''w%码');"
            "insert into table_zd(code,name,rycode,password) values('20010104','小写','kpta1','8888')"));
        w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_jxry(code,name,password,vekyhm) values('KPTA1','#1机组甲值','8888','KPTA1');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','');"
            "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('20020301','#1机组甲值','KPTA1','','J');"
            "insert into tbl_sys(yhm,kl) values('softvercheck','2.1.2.7')"));
        Settings s = w.settings();
        // The server address the login must write as the registry value ip, whether or not the
        // user asks to be remembered.
        s.server = QStringLiteral("10.9.8.7");
        if (!hrLocator.isEmpty())
            s.setDatabase(QStringLiteral("hr"), hrLocator);
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        dm->setExecutablePath(QStringLiteral(VEK_BIN_DIR "/P_vekclient"));
    }
    ~LoginWorld()
    {
        // The body runs before any member is destroyed, so the dialog is gone while the objects it
        // was built on still exist.
        dl.reset();
    }
    Tdl& open()
    {
        // Each call builds a new dialog in place of the last, so a second open() acts as the next
        // start of the program and reads what the previous login stored.
        dl = std::make_unique<Tdl>(*dm);
        dl->setUpgradeHandover([this] { return upgradeHandover(*dm); });
        dl->show();
        // Waits for the dialog's show-time preparation, so a test sees the fields and boxes as
        // they stand once it is ready.
        settle();
        return *dl;
    }
    // Waits until the preparation or the login under way has ended and the dialog shows its outcome.
    void settle() const { QTRY_VERIFY_WITH_TIMEOUT(!dl->busy(), 60000); }
    // The dialog's widgets, by object name.
    QLineEdit* edt_yhm() const { return dl->findChild<QLineEdit*>(QStringLiteral("edt_yhm")); }
    // Each accessor looks its widget up by object name, so renaming a widget in the dialog means
    // renaming it here too.
    QLineEdit* edt_kl() const { return dl->findChild<QLineEdit*>(QStringLiteral("edt_kl")); }
    QCheckBox* cb_cookie() const { return dl->findChild<QCheckBox*>(QStringLiteral("cb_cookie")); }
    QPushButton* btn_dl() const { return dl->findChild<QPushButton*>(QStringLiteral("btn_dl")); }
    QPushButton* btn_qx() const { return dl->findChild<QPushButton*>(QStringLiteral("btn_qx")); }
    QLabel* Label1() const { return dl->findChild<QLabel*>(QStringLiteral("Label1")); }
    QLineEdit* edt_ip() const { return dl->findChild<QLineEdit*>(QStringLiteral("edt_ip")); }
    // Sets the texts directly rather than typing keys, so echo mode and focus play no part.
    void type(const QString& name, const QString& password)
    {
        edt_yhm()->setText(name);
        edt_kl()->setText(password);
    }
    // Splits on CR LF, so a file ending with a line break yields a last empty element, which
    // traceFile's expected lists end with; a missing file gives a single marker no expected list
    // holds.
    QStringList logLines() const
    {
        QFile f(QStringLiteral("log.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no log.txt>")};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }
    // The name is put into the SQL as it stands; callers pass plain account names only.
    QString zxip(const QString& yhm) const
    {
        return w.value(QStringLiteral("vek"), QStringLiteral("select zxip from tbl_dzb where vekyhm='%1'").arg(yhm));
    }
};

// Keeps the value's kind visible: a DWORD 1 reads "dword:1", the string "1" reads "1", and an
// absent value reads "<missing>", so a test can tell the three apart.
QString regText(const QString& name)
{
    const auto v = reg::read(kKey, name);
    if (!v)
        return QStringLiteral("<missing>");
    return v->kind == reg::Kind::Dword ? QStringLiteral("dword:%1").arg(v->dword) : v->text;
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The name matches tbl_jxry, so the directory is never asked and cur_code is the account
    // itself.
    void shiftAccountThroughTheStaffTable()
    {
        LoginWorld l;
        l.open();
        l.type(QStringLiteral("KPTA1"), QStringLiteral("8888"));
        // Started after open(), so statements run while the dialog shows are not counted.
        StatementTrace trace(l.w);
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(l.dl->result(), int(QDialog::Accepted));
        QVERIFY(l.boxes.boxes.isEmpty());
        const rryxx& u = l.dm->cur_user;
        QCOMPARE(u.cur_xm, QStringLiteral("#1机组甲值"));
        QCOMPARE(u.cur_yhm, QStringLiteral("KPTA1"));
        QCOMPARE(u.cur_kl, QStringLiteral("8888"));
        QCOMPARE(u.cur_code, QStringLiteral("KPTA1"));
        QCOMPARE(u.cur_ip, l.address);
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")), QStringList());
        // The order matters: the credentials check, then clearing this address from every row,
        // then setting it on the account's row, then the version check.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 (QStringList{QStringLiteral("select * from tbl_jxry\r\n where code='KPTA1'\r\n and password='8888'"),
                              QStringLiteral("update tbl_dzb set zxip=''\r\n where zxip='%1'").arg(l.address),
                              QStringLiteral("update tbl_dzb set zxip='%1'\r\n where vekyhm='KPTA1'").arg(l.address),
                              QStringLiteral("select kl from tbl_sys where yhm='softvercheck'")}));
        QCOMPARE(l.zxip(QStringLiteral("KPTA1")), l.address);
    }

    // The choice of directory is case-sensitive: a lower-case shift name is a directory login.
    void directoryLogin_data()
    {
        // A row with an empty xm expects the login to fail with the standard message.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("xm"); // "" when the login must fail
        QTest::newRow("staff number") << "10231" << "pw'1" << "张三";
        QTest::newRow("lower-case shift name") << "kpta1" << "8888" << "小写";
        QTest::newRow("quotes, percent and Chinese") << "O'K%张" << "p'w%码" << "O'Neil 王";
        QTest::newRow("wrong password") << "10231" << "pw" << "";
        // A trailing space is not trimmed, so neither the shift account nor any directory entry
        // matches.
        QTest::newRow("shift name with a space") << "KPTA1 " << "8888" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void directoryLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, xm);
        LoginWorld l;
        l.open();
        l.type(name, password);
        StatementTrace trace(l.w);
        l.dl->btn_dlClick();
        l.settle();
        // Each quote is doubled and the percent sign left alone, so O'K%张 is sent as O''K%张; the
        // empty row still sends a query with two empty literals.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnectionORA")).value(0),
                 QStringLiteral("select * from table_zd\r\n where rycode='%1'\r\n and password='%2'")
                     .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")),
                          QString(password).replace(QLatin1Char('\''), QStringLiteral("''"))));
        if (xm.isEmpty()) {
            QCOMPARE(l.boxes.texts(), QStringList{QStringLiteral("用户名或者口令不正确，请确认")});
            QCOMPARE(l.boxes.boxes[0].caption, QStringLiteral("提示"));
            QCOMPARE(l.boxes.boxes[0].flags, 48);
            QVERIFY(l.dl->isVisible());
            QCOMPARE(l.edt_yhm()->text(), name); // the entries keep their text
            QVERIFY(l.dm->cur_user.cur_yhm.isEmpty());
            // Nothing written anywhere.
            QVERIFY(!QFile::exists(reg::filePath()));
            QVERIFY(!QFile::exists(platform::autostartEntryPath()));
            QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")), QStringList());
        } else {
            QVERIFY(l.boxes.boxes.isEmpty());
            QCOMPARE(l.dl->result(), int(QDialog::Accepted));
            QCOMPARE(l.dm->cur_user.cur_xm, xm);
            QCOMPARE(l.dm->cur_user.cur_yhm, name);
        }
    }

    void focusReturnsToTheNameAfterAFailure()
    {
        LoginWorld l;
        l.open();
        // Focus only counts in the active window, so the dialog is activated and waited for before
        // hasFocus is checked.
        QApplication::setActiveWindow(l.dl.get());
        QVERIFY(QTest::qWaitForWindowActive(l.dl.get()));
        l.type(QStringLiteral("10231"), QStringLiteral("x"));
        l.edt_kl()->setFocus();
        QTest::keyClick(l.edt_kl(), Qt::Key_Return); // Enter in the password box logs in
        l.settle();
        QCOMPARE(l.boxes.texts(), QStringList{QStringLiteral("用户名或者口令不正确，请确认")});
        QVERIFY(l.edt_yhm()->hasFocus());
        QTest::keyClick(l.edt_yhm(), Qt::Key_Return); // Enter in the name box moves on
        QVERIFY(l.edt_kl()->hasFocus());
        // Escape is sent to the dialog itself and must not close it.
        QTest::keyClick(l.dl.get(), Qt::Key_Escape); // no cancel but the close box
        QVERIFY(l.dl->isVisible());
        // The reset button clears both fields and leaves the dialog open.
        l.dl->btn_qxClick();
        QCOMPARE(l.edt_yhm()->text(), QString());
        QCOMPARE(l.edt_kl()->text(), QString());
        QVERIFY(l.dl->isVisible());
    }

    void rememberedLogin()
    {
        LoginWorld l;
        l.open();
        QVERIFY(!l.cb_cookie()->isChecked());
        l.type(QStringLiteral("10231"), QStringLiteral("pw'1"));
        l.cb_cookie()->setChecked(true);
        l.dl->btn_dlClick();
        l.settle();
        // A checked login stores the flag as a DWORD, the name and password as typed, and the
        // server address from the settings.
        QCOMPARE(regText(QStringLiteral("sfzddl")), QStringLiteral("dword:1"));
        QCOMPARE(regText(QStringLiteral("yhm")), QStringLiteral("10231"));
        QCOMPARE(regText(QStringLiteral("kl")), QStringLiteral("pw'1"));
        QCOMPARE(regText(QStringLiteral("ip")), QStringLiteral("10.9.8.7"));
        QFile entry(platform::autostartEntryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(entry.readAll())
                    .contains(QStringLiteral("Exec=\"%1\"").arg(QCoreApplication::applicationFilePath())));

        // The next start offers it; logging in unchecked keeps the remembered values.
        reg::writeString(kKey, QStringLiteral("ip"), QStringLiteral("changed"));
        // The ip value was changed beforehand to see whether the next login writes the settings'
        // address back.
        l.open();
        QCOMPARE(l.edt_yhm()->text(), QStringLiteral("10231"));
        QCOMPARE(l.edt_kl()->text(), QStringLiteral("pw'1"));
        QVERIFY(l.cb_cookie()->isChecked());
        l.type(QStringLiteral("10232"), QStringLiteral("1234"));
        l.cb_cookie()->setChecked(false);
        l.dl->btn_dlClick();
        l.settle();
        // An unchecked login leaves the remembered name and flag as they were, yet still rewrites
        // ip.
        QCOMPARE(regText(QStringLiteral("yhm")), QStringLiteral("10231"));
        QCOMPARE(regText(QStringLiteral("sfzddl")), QStringLiteral("dword:1"));
        QCOMPARE(regText(QStringLiteral("ip")), QStringLiteral("10.9.8.7"));
    }

    void notRememberedStillWritesAddressAndAutostart()
    {
        LoginWorld l;
        l.open();
        l.type(QStringLiteral("10232"), QStringLiteral("1234"));
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(regText(QStringLiteral("ip")), QStringLiteral("10.9.8.7"));
        QCOMPARE(regText(QStringLiteral("sfzddl")), QStringLiteral("<missing>"));
        QCOMPARE(regText(QStringLiteral("yhm")), QStringLiteral("<missing>"));
        QVERIFY(QFile::exists(platform::autostartEntryPath()));
    }

    // log.txt tells how far the show-time registry read came.
    void traceFile_data()
    {
        // The bytes are written as the registry file before the dialog opens; an empty array
        // leaves no file.
        QTest::addColumn<QByteArray>("registry"); // "" = no file
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checked");
        const QByteArray head = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\VEK]\r\n";
        // b, o and e are the trace lines the show-time read writes as it gets past creating the
        // reader, opening the key, and reading the flag.
        const QString b = QStringLiteral("B reg :=Tregistry.Create;");
        const QString o = QStringLiteral("E reg.OpenKey");
        const QString e = QStringLiteral("E sfzddl");
        QTest::newRow("no key") << QByteArray() << QStringList{b, ""} << "" << false;
        QTest::newRow("corrupt file") << QByteArray("garbage\n") << QStringList{b, ""} << "" << false;
        QTest::newRow("no flag") << head + "\"yhm\"=\"10231\"\r\n" << QStringList{b, o, ""} << "" << false;
        // A flag stored as a string stops the trace after the key opens and leaves the box
        // unchecked.
        QTest::newRow("flag not a dword") << head + "\"sfzddl\"=\"1\"\r\n\"yhm\"=\"10231\"\r\n" << QStringList{b, o, ""} << ""
                                          << false;
        QTest::newRow("flag off") << head + "\"sfzddl\"=dword:00000000\r\n\"yhm\"=\"10231\"\r\n" << QStringList{b, o, e, ""}
                                  << "" << false;
        QTest::newRow("remembered") << head + "\"sfzddl\"=dword:00000001\r\n\"yhm\"=\"10231\"\r\n\"kl\"=\"pw'1\"\r\n"
                                    << QStringList{b, o, e, ""} << "10231" << true;
        // A flag of 2 still checks the box, while missing yhm and kl leave the name empty.
        QTest::newRow("remembered without values") << head + "\"sfzddl\"=dword:00000002\r\n" << QStringList{b, o, e, ""}
                                                   << "" << true;
    }
    void traceFile()
    {
        QFETCH(QByteArray, registry);
        QFETCH(QStringList, lines);
        QFETCH(QString, name);
        QFETCH(bool, checked);
        LoginWorld l;
        if (!registry.isEmpty()) {
            QFile f(reg::filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(registry);
        }
        // Removed so log.txt holds only this show's lines.
        QFile::remove(QStringLiteral("log.txt"));
        l.open();
        QCOMPARE(l.logLines(), lines);
        QCOMPARE(l.edt_yhm()->text(), name);
        QCOMPARE(l.cb_cookie()->isChecked(), checked);
        QVERIFY(l.boxes.boxes.isEmpty());
    }

    void twoUsersAtOneWorkstation()
    {
        LoginWorld l;
        l.open();
        l.type(QStringLiteral("10231"), QStringLiteral("pw'1"));
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(l.zxip(QStringLiteral("10231")), l.address);
        l.open();
        l.type(QStringLiteral("10232"), QStringLiteral("1234"));
        l.dl->btn_dlClick();
        l.settle();
        // The second login at the same address cleared the first user's zxip before setting its
        // own.
        QCOMPARE(l.zxip(QStringLiteral("10231")), QString());
        QCOMPARE(l.zxip(QStringLiteral("10232")), l.address);
    }

    // A newer version whose updater is missing: the user is told, and the login goes on.
    void newerVersionWithoutUpdater()
    {
        LoginWorld l;
        l.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_sys set kl='2.1.2.8' where yhm='softvercheck'"));
        l.open();
        l.type(QStringLiteral("10231"), QStringLiteral("pw'1"));
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(l.boxes.boxes.size(), 1);
        QVERIFY(l.boxes.boxes[0].text.contains(QStringLiteral("p_vekupd")));
        QCOMPARE(l.dl->result(), int(QDialog::Accepted));
        QCOMPARE(l.zxip(QStringLiteral("10231")), l.address);
    }

    // An announced version that is no version: the conversion's error is shown, and since there is
    // nothing to upgrade to, the login goes on.
    void malformedAnnouncedVersion_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::addColumn<QString>("message");
        QTest::newRow("three parts") << "2.1.2" << "'' is not a valid integer value";
        QTest::newRow("letters") << "abc" << "'' is not a valid integer value";
        QTest::newRow("empty") << "" << "'' is not a valid integer value";
        // The expected message quotes the text after the third dot, 7.1, while the three-part,
        // letters and empty cases quote an empty part.
        QTest::newRow("five parts") << "2.1.2.7.1" << "'7.1' is not a valid integer value";
    }
    void malformedAnnouncedVersion()
    {
        QFETCH(QString, announced);
        QFETCH(QString, message);
        LoginWorld l;
        l.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_sys set kl='%1' where yhm='softvercheck'").arg(announced));
        l.open();
        l.type(QStringLiteral("10231"), QStringLiteral("pw'1"));
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(l.boxes.texts(), QStringList{message});
        QCOMPARE(l.boxes.boxes[0].caption, QStringLiteral("Vekora客户端"));
        QCOMPARE(l.dl->result(), int(QDialog::Accepted));
        QVERIFY(!l.dl->isVisible());
        QCOMPARE(l.dm->cur_user.cur_yhm, QStringLiteral("10231"));
        QCOMPARE(l.zxip(QStringLiteral("10231")), l.address);
    }

    void boundWorkstation()
    {
        LoginWorld l;
        // The row binds this workstation's own address, so the dialog's query on it finds a match.
        l.w.sql(QStringLiteral("vek"),
                QStringLiteral("insert into tbl_sys(yhm,kl,sfbdip,ip) values('kiosk','','是','%1')").arg(l.address));
        // Built without open(): exec() shows it, and the outcome is its return value rather than a
        // finished login.
        l.dl = std::make_unique<Tdl>(*l.dm);
        StatementTrace trace(l.w);
        // If the dialog waits for input instead, the timer rejects it after 5 seconds and the
        // comparison below fails instead of the run hanging.
        QTimer::singleShot(5000, l.dl.get(), [&] { l.dl->reject(); }); // never hang
        const int result = l.dl->exec();
        QCOMPARE(result, Tdl::BoundWorkstation);
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("select * from tbl_sys \r\nwhere sfbdip='是' \r\nand ip='%1'").arg(l.address)});
        // A bound workstation logs nobody in and writes no registry file.
        QVERIFY(l.dm->cur_user.cur_yhm.isEmpty() && l.dm->cur_user.cur_xm.isEmpty());
        QVERIFY(!QFile::exists(reg::filePath()));
    }

    void hiddenServerAddressEditor()
    {
        LoginWorld l;
        l.open();
        QVERIFY(!l.edt_ip()->isVisible());
        // Clicking the label reveals the editor, empty since no ip value exists yet.
        QTest::mouseClick(l.Label1(), Qt::LeftButton);
        QVERIFY(l.edt_ip()->isVisible());
        QCOMPARE(l.edt_ip()->text(), QString());
        QVERIFY(!QFile::exists(reg::filePath())); // reading does not create the key
        l.edt_ip()->setText(QStringLiteral("10.1.2.3"));
        // A double click stores the text under ip and hides the editor again.
        QTest::mouseDClick(l.edt_ip(), Qt::LeftButton);
        QVERIFY(!l.edt_ip()->isVisible());
        QCOMPARE(regText(QStringLiteral("ip")), QStringLiteral("10.1.2.3"));
        l.dl->Label1Click();
        QCOMPARE(l.edt_ip()->text(), QStringLiteral("10.1.2.3"));
        l.edt_ip()->clear();
        l.dl->edt_ipDblClick();
        // Clearing the field and double-clicking stores an empty string rather than removing the
        // value, so regText gives "" and not "<missing>".
        QCOMPARE(regText(QStringLiteral("ip")), QString());
    }

    void unreachablePersonnelDirectory()
    {
        // Declared before the world, so its folder lives longer; the locator's gone folder is
        // never created, so opening hr fails.
        TestWorld elsewhere;
        LoginWorld l(QStringLiteral("sqlite:") + elsewhere.dir() + QStringLiteral("/gone/hr.sqlite"));
        QFile::remove(QStringLiteral("log.txt"));
        l.open();
        QCOMPARE(l.boxes.boxes.size(), 1);
        // The failure shows a box with the SQLite error and ends the show early, which is why no
        // log.txt appears.
        QVERIFY(l.boxes.boxes[0].text.contains(QStringLiteral("unable to open database file")));
        QVERIFY(!QFile::exists(QStringLiteral("log.txt"))); // the rest of the show was skipped
        l.type(QStringLiteral("10231"), QStringLiteral("pw'1"));
        l.dl->btn_dlClick();
        l.settle();
        // A directory login then raises a second box and leaves the dialog open.
        QCOMPARE(l.boxes.boxes.size(), 2);
        QVERIFY(l.dl->isVisible());
        // The shift accounts live in the main catalog and still log in.
        l.type(QStringLiteral("KPTA1"), QStringLiteral("8888"));
        l.dl->btn_dlClick();
        l.settle();
        QCOMPARE(l.dl->result(), int(QDialog::Accepted));
    }

    void accessibleNames()
    {
        LoginWorld l;
        l.open();
        QCOMPARE(l.edt_yhm()->accessibleName(), QStringLiteral("用户名"));
        QCOMPARE(l.edt_kl()->accessibleName(), QStringLiteral("密码"));
        QCOMPARE(l.btn_dl()->accessibleName(), QStringLiteral("登陆"));
        QCOMPARE(l.btn_qx()->accessibleName(), QStringLiteral("重置"));
        QCOMPARE(l.dl->windowTitle(), QStringLiteral("登陆"));
        // The size is exact, the centre may lie up to 4 pixels from the primary screen's available
        // area's centre, and the name field's geometry is fixed.
        QCOMPARE(l.dl->size(), QSize(391, 237));
        QVERIFY((l.dl->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength() <= 4);
        QCOMPARE(l.edt_yhm()->geometry(), QRect(207, 85, 160, 24));
        QCOMPARE(l.edt_kl()->echoMode(), QLineEdit::Password);
    }

    // "记住密码" stands on the strips' light blue, in its dark blue text, checked or not: no patch of
    // another colour around it.
    void rememberBoxColours_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("unchecked") << false;
        QTest::newRow("checked") << true;
    }
    void rememberBoxColours()
    {
        QFETCH(bool, checked);
        LoginWorld l;
        l.open();
        l.cb_cookie()->setChecked(checked);
        const QRect box = l.cb_cookie()->geometry();
        // The box's position and size are fixed, so the pixel checks below look at known
        // coordinates.
        QCOMPARE(box, QRect(205, 173, 75, 16));
        const QImage img = l.dl->grab().toImage();
        const QColor ground(166, 196, 232), text(13, 73, 133);
        // The box's top row and its right edge hold nothing but the ground (the caption's ink may
        // reach the bottom row).
        for (int x = box.left(); x <= box.right(); ++x)
            QVERIFY2(img.pixelColor(x, box.top()) == ground, qPrintable(img.pixelColor(x, box.top()).name()));
        // The right edge column must be the ground from top to bottom, checked or not.
        for (int y = box.top(); y <= box.bottom(); ++y)
            QVERIFY2(img.pixelColor(box.right(), y) == ground, qPrintable(img.pixelColor(box.right(), y).name()));
        // Its caption is drawn in the dark blue.
        int dark = 0;
        // Counts dark-blue pixels from 18 pixels in to the edge; more than 10 of them shows the
        // caption is drawn in that colour.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left() + 18; x < box.right(); ++x)
                dark += img.pixelColor(x, y) == text;
        QVERIFY(dark > 10);
        const QFont f = l.cb_cookie()->font();
        QVERIFY(f.bold());
        QCOMPARE(f.pixelSize(), 13);
    }
};

int main(int argc, char** argv)
{
    // The application must exist before any widget is built; qExec runs each slot, once per row of
    // its _data table where it has one.
    VekApplication app(argc, argv);
    TstLogin t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_login.moc"
