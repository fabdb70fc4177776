// The main window and its tray icon: the show handler, pages embedded on first use, close = hide,
// "退出" with its question, the navigation items' messages, the destruction statement, the flashing
// icon, the tray's double-click and menu, and the show request.

#include "core/U_datamodule.h"
#include "U_main.h"
#include "defects/U_jxbxq.h"
#include "navbar.h"
#include "notices/U_tzll.h"
#include "platform/showrequest.h"
#include "loggedinclient.h"
#include "vekapplication.h"

#include <QDate>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vek;

namespace {

// Fixture: a logged-in client whose vek database holds a department chain ending at the user, plus
// four tbl_main notices. The login name and department code are parameters, so tests can vary the
// user's rights and the attendance group. The port setting is 0.
struct World : LoggedInClient {
    // The defaults match the seeded tbl_dzb row for the user. Passing another login name leaves
    // the seeded rows unchanged, so that user no longer matches any vekyhm.
    explicit World(const QString& yhm = QStringLiteral("10231"), const QString& code = QStringLiteral("20010101"))
        : LoggedInClient({.rows = [](const TestWorld& w) {
                              // Notices {1} and {3} are unread (sfcy '否') for the login name and
                              // {2} is read. {4} is addressed to the OA name zhangsan, so only
                              // queries that go through oayhm can see it. Listing the unread
                              // notices by fsrq desc gives {3} then {1}.
                              w.sql(QStringLiteral("vek"), QStringLiteral(
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','运行部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('200101','集控一值',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip,oayhm) values('20010101','张三','10231','10.0.0.8','zhangsan');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,jsrgh,fsrq,jsrq,sfcy) values('{1}','消息','通知','未读一','李四','10231','2026-12-01','2026-12-02','否');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,jsrgh,fsrq,jsrq,sfcy) values('{2}','OA','通知','已读','李四','10231','2026-12-03','2026-12-04','是');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,jsrgh,fsrq,jsrq,sfcy) values('{3}','缺陷','通知','未读二','王五','10231','2026-12-05','2026-12-06','否');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,jsrgh,fsrq,jsrq,sfcy) values('{4}','OA','通知','OA名下','王五','zhangsan','2026-12-07','2026-12-07','否')"));
                          },
                          .settings = [](Settings& s) { s.port = 0; },
                          .user = {QStringLiteral("张三"), yhm, QStringLiteral("pw"), QStringLiteral("10.0.0.8"), code}})
    {
    }
    // Looks up a named descendant of the main window through m. m is dereferenced, so it must
    // still be set.
    template <class T>
    T* child(const char* name) const
    {
        return childOf<T>(*m, name);
    }
    // Goes through the navigation bar's own item button, so the click takes the same signal path
    // as a user's click.
    void click(const QString& caption) { child<NavBar>("RzGroupBar1")->findItem(caption)->click(); }
    // Reads one column of the browser's grid row by row. The browser page must exist, and it is
    // freed when the window is closed, so call this only while it is shown.
    QStringList gridColumn(int column) const
    {
        QStringList out;
        // The grid is looked up again for each row and each cell, and the row count is read on
        // every pass.
        for (int r = 0; r < childOf<QTableWidget>(m->browser(), "RzDBGrid1")->rowCount(); ++r)
            out << childOf<QTableWidget>(m->browser(), "RzDBGrid1")->item(r, column)->text();
        return out;
    }
};

} // namespace

// Each slot builds its own World, so no window, page or database state carries from one test to
// the next.
class TstMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On the first show exactly one statement goes to ADOConnection1, and the grid lists only the
    // unread notices, newest first.
    void showListsUnreadNotices()
    {
        World d;
        // The workstation clock starts ten seconds before midnight, so the 20-second step below
        // crosses into the next day.
        WorkstationClock clock(d.w, QDateTime(QDate(2029, 2, 28), QTime(23, 59, 50)));
        StatementTrace trace(d.w);
        d.m->show();
        // settle lets queued work, such as the listing query, finish before anything is checked.
        d.settle();
        // Only the unread query under the login name is sent. The OA union is not part of the
        // first show.
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("select * from tbl_main \r\n where jsrgh ='10231'\r\n and sfcy='否'\r\n order by fsrq desc")});
        // Column 2 is zt. {3} comes before {1} by fsrq desc, while the read notice {2} and the OA
        // notice {4} are left out.
        QCOMPARE(d.gridColumn(2), (QStringList{QStringLiteral("未读二"), QStringLiteral("未读一")}));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 0);
        QCOMPARE(d.child<QLabel>("pt_title")->text(), QStringLiteral("通知浏览"));
        QCOMPARE(d.child<QLabel>("StatusBar1Panel0")->text(), QStringLiteral("用户：张三"));
        QCOMPARE(d.child<QLabel>("StatusBar1Panel1")->text(),
                 QStringLiteral("当前日期：") + clock.day() + QStringLiteral("    "));
        // The status bar's ten-second tick follows the workstation clock across midnight.
        clock.set(clock.now().addSecs(20));
        // The timer's state is checked, but its handler is called directly instead of waiting ten
        // seconds.
        QVERIFY(d.child<QTimer>("Timer2")->isActive() && d.child<QTimer>("Timer2")->interval() == 10000);
        // The handler reads the workstation clock, which now lies past midnight, so the panel
        // moves to the next day.
        d.m->Timer2Timer();
        QCOMPARE(d.child<QLabel>("StatusBar1Panel1")->text(), QStringLiteral("当前日期：2029-03-01    "));
        QCOMPARE(d.m->windowTitle(), QStringLiteral("Vekora客户端"));
        QCOMPARE(d.m->size(), QSize(875, 566));
        // The window counts as centred when its centre is within 4 pixels, Manhattan distance, of
        // the available area's centre. On failure the message prints the window position and the
        // screen size.
        QVERIFY2((d.m->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(d.m->geometry().x()).arg(d.m->geometry().y())
                                .arg(QGuiApplication::primaryScreen()->availableGeometry().width())
                                .arg(QGuiApplication::primaryScreen()->availableGeometry().height())));
        // The default code 20010101 does not fall under the information centre, so the attendance
        // group stays hidden.
        QVERIFY(!d.child<NavGroup>("RzGroup3")->isVisible());
        // A normal show raises no message box.
        QVERIFY(d.boxes.boxes.isEmpty());
    }

    // "通知浏览" repeats the browser's own query, under the login name and the OA name.
    void browserItemRunsTheQuery()
    {
        // Checks that the navigation item "通知浏览" runs the browser's full query under both the
        // login name and the OA name.
        World d;
        d.m->show();
        d.settle();
        // Index 0 of cbb_yd yields the empty filter "where 1=1" with no sfcy clause, so read
        // notices are listed too.
        childOf<QComboBox>(d.m->browser(), "cbb_yd")->setCurrentIndex(0);
        // The trace starts after the first show, so only the statements sent by the click are
        // counted.
        StatementTrace trace(d.w);
        d.click(QStringLiteral("通知浏览"));
        d.settle();
        // The equipment-update look-up, then the listing under both names.
        const QStringList sent = trace.texts(QStringLiteral("ADOConnection1"));
        // Two statements are sent: the equipment-update look-up, then the listing.
        QCOMPARE(sent.size(), 2);
        // The union joins the user's oayhm from tbl_dzb with the login name, so notices addressed
        // to either name appear.
        QCOMPARE(sent[1], QStringLiteral("select * from (select * from tbl_main where jsrgh = (select oayhm from tbl_dzb where vekyhm='10231')\r\n"
                                         " union select * from tbl_main where jsrgh ='10231') tmp \r\n where 1=1 \r\n\r\n order by fsrq desc"));
        // All four notices appear, newest first. {4} is there only because of the OA name.
        QCOMPARE(d.gridColumn(2), (QStringList{QStringLiteral("OA名下"), QStringLiteral("未读二"), QStringLiteral("已读"),
                                               QStringLiteral("未读一")}));
        // Row 2 holds the read notice {2}.
        QCOMPARE(childOf<QTableWidget>(d.m->browser(), "RzDBGrid1")->item(2, 0)->foreground().color(), QColor(128, 0, 0)); // read: maroon
    }

    // Only a code under 408302 shows the attendance group. Another department or an empty code
    // hides it.
    void attendanceGroupForTheInformationCentre_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("visible");
        QTest::newRow("408302") << "40830201" << true;
        QTest::newRow("other department") << "40830101" << false;
        QTest::newRow("empty code") << "" << false;
    }
    void attendanceGroupForTheInformationCentre()
    {
        QFETCH(QString, code);
        QFETCH(bool, visible);
        // The second argument becomes the user's department code. The login name stays at its
        // default.
        World d(QStringLiteral("10231"), code);
        d.m->show();
        d.settle();
        QCOMPARE(d.child<NavGroup>("RzGroup3")->isVisible(), visible);
    }

    // Page indexes used below: send 1, password 2, MIS defects 3, property defects 4, and the two
    // hidden items 5 and 6.
    void pagesAreEmbeddedOnFirstUse()
    {
        World d;
        d.m->show();
        d.settle();
        d.click(QStringLiteral("发送通知"));
        // A QPointer reads null once the page is deleted, so later checks can tell whether the
        // same widget survived.
        QPointer<QWidget> send = d.m->page(Tmain::Page::Send);
        QVERIFY(send);
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 1);
        QCOMPARE(d.child<QLabel>("pt_title")->text(), QStringLiteral("发送通知"));
        // The page is parented into the tab widget Tabfstz rather than shown on its own.
        QCOMPARE(send->parentWidget(), d.child<QWidget>("Tabfstz"));
        d.click(QStringLiteral("MIS 缺陷"));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 3);
        d.click(QStringLiteral("发送通知"));
        // The second click returns the same widget, so the page is built once and then reused.
        QCOMPARE(d.m->page(Tmain::Page::Send), send.data()); // reused
        d.click(QStringLiteral("物业缺陷"));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 4);
        d.click(QStringLiteral("MIS口令更改"));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 2);
        // The two hidden items are wired all the same.
        QVERIFY(!d.child<NavGroup>("RzGroup4")->item(2)->isVisible() && !d.child<NavGroup>("RzGroup4")->item(3)->isVisible());
        // Hidden items cannot be clicked, so their slots are called directly with the item.
        d.m->RzGroup4Items2Click(d.child<NavGroup>("RzGroup4")->item(2));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 5);
        d.m->RzGroup4Items3Click(d.child<NavGroup>("RzGroup4")->item(3));
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 6);
    }

    // The close button hides the window and frees the send page, the browser and the password page;
    // the defect pages keep their content.
    void closeHides()
    {
        // Opens three pages first, so the test can check which of them the close frees and which
        // it keeps.
        World d;
        d.m->show();
        d.settle();
        d.click(QStringLiteral("发送通知"));
        d.click(QStringLiteral("MIS口令更改"));
        d.click(QStringLiteral("MIS 缺陷"));
        QPointer<QWidget> mis = d.m->page(Tmain::Page::MisDefects);
        QPointer<QWidget> send = d.m->page(Tmain::Page::Send);
        // close() returns false because the close event is refused and the window is hidden
        // instead.
        QVERIFY(d.m->close() == false);
        QVERIFY(!d.m->isVisible());
        // The QPointer being null shows the send page was deleted, not just detached.
        QVERIFY(!send && !d.m->page(Tmain::Page::Send) && !d.m->browser() && !d.m->page(Tmain::Page::Password));
        QVERIFY(mis && d.m->page(Tmain::Page::MisDefects));
        // On failure the message shows the first box's text.
        QVERIFY2(d.boxes.boxes.isEmpty(), qPrintable(d.boxes.boxes.isEmpty() ? QString() : d.boxes.boxes.first().text));
        // Showing again lands on the browser with the unread notices.
        d.m->miPropertiesClick();
        QVERIFY(d.m->isVisible());
        QVERIFY(d.m->browser());
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 0);
        QCOMPARE(d.child<QLabel>("pt_title")->text(), QStringLiteral("通知浏览"));
    }

    // The administrator message is expected both for an ordinary login name and for an empty one.
    void navigationMessages_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("message");
        QTest::newRow("upload") << "10231" << "上传软件" << "该业务只能要服务器端执行";
        QTest::newRow("configuration, not an administrator") << "10231" << "配置信息" << "系统管理员专用功能！";
        QTest::newRow("configuration, no user") << "" << "配置信息" << "系统管理员专用功能！";
    }
    void navigationMessages()
    {
        QFETCH(QString, user);
        QFETCH(QString, item);
        QFETCH(QString, message);
        // Only the login name varies. The department code stays at its default.
        World d(user);
        d.m->show();
        d.settle();
        d.click(item);
        // Exactly one box is raised, and its flags are compared as recorded.
        QCOMPARE(d.boxes.texts(), QStringList{message});
        QCOMPARE(d.boxes.boxes[0].flags, 48);
        // For these users the configuration page is never created.
        QVERIFY(!d.m->page(Tmain::Page::UserConfiguration));
    }

    // With login name 10002, "配置信息" opens the configuration dialog instead of the refusal box.
    void configurationForAnAdministrator()
    {
        World d(QStringLiteral("10002"));
        d.m->show();
        d.settle();
        QString title;
        // The single shot is queued before the click and runs inside the dialog's modal loop. It
        // records the dialog's title and closes it; without it the click would block.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                title = w->windowTitle();
                w->close();
            }
        });
        d.click(QStringLiteral("配置信息"));
        QCOMPARE(title, QStringLiteral("用户信息配置"));
        QVERIFY(d.boxes.boxes.isEmpty());
        // Processing events once lets the deferred deletion run, so the page pointer reads null.
        QTest::qWait(0);
        QVERIFY(!d.m->page(Tmain::Page::UserConfiguration)); // freed when closed
    }

    // The browser's "设备管理消缺" opens a new modal elimination form for the notice's defect.
    void eliminationFromTheBrowser()
    {
        World d;
        // Adds a defect notice {E} whose bz is F1. The elimination form takes its flaw_code from
        // that notice.
        d.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_main(bh,xt,lx,zt,jsrgh,fsrq,sfcy,bz) values('{E}','设备管理缺陷','消缺通知','缺陷代码：X','10231','2027-01-09','否','F1')"));
        d.m->show();
        d.settle();
        d.m->browser()->setCurrentRecord(1);
        QStringList opened;
        QList<QWidget*> forms;
        // Each round queues its own single shot before N3Click, because each modal loop consumes
        // one.
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, [&] {
                if (auto* f = qobject_cast<Tjxbxq*>(QApplication::activeModalWidget())) {
                    opened << f->flaw_code;
                    forms << f;
                    f->close();
                }
            });
            d.m->browser()->N3Click();
            // Each new form is the client's jxbxq from then on.
            QVERIFY(!forms.isEmpty());
            // After each round the client's Elimination page is the newest form.
            QCOMPARE(d.m->page(Tmain::Page::Elimination), forms.last());
        }
        QCOMPARE(opened, (QStringList{"F1", "F1"}));
        // The two forms are distinct, so a new form is made on every click instead of reusing the
        // old one.
        QVERIFY(forms.at(0) != forms.at(1));
    }

    void attendanceItems()
    {
        World d(QStringLiteral("10402"), QStringLiteral("40830201"));
        // The server clock is set to a morning hour, which is what makes the reply speak of the
        // morning.
        ServerClock clock(QDateTime(QDate(2029, 2, 28), QTime(8, 30)));
        d.m->show();
        d.settle();
        NavGroup* items = d.child<NavGroup>("RzGroup3");
        {
            // While the sign-in waits on the database both items are disabled: a click does nothing.
            WorkerGate gate(d.dm->worker());
            // The first click starts the sign-in. Both items turn disabled and the window shows a
            // busy cursor.
            items->item(0)->click();
            QVERIFY(!items->item(0)->isEnabled() && !items->item(1)->isEnabled());
            QCOMPARE(d.m->cursor().shape(), Qt::BusyCursor);
            // A click on a disabled item does nothing, so no box appears.
            items->item(1)->click();
            QVERIFY(d.boxes.boxes.isEmpty());
        }
        // Once the gate is released, settle lets the sign-in complete and its box appear.
        d.settle();
        QCOMPARE(d.boxes.texts(), QStringList{QStringLiteral("您今天上午签到成功！")});
        QVERIFY(items->item(1)->isEnabled());
        // The second item, now enabled again, reports the current part of the day.
        items->item(1)->click();
        d.settle();
        QCOMPARE(d.boxes.texts(), (QStringList{QStringLiteral("您今天上午签到成功！"), QStringLiteral("现在是上午！")}));
        // The stored row pairs the login name with 4083, the first four digits of the code
        // 40830201.
        QCOMPARE(d.w.value(QStringLiteral("ServiceCenter"), QStringLiteral("select usercode || ' ' || userdeptcode from Attendance")),
                 QStringLiteral("10402 4083"));
    }

    void destructionClearsTheUsersAddress()
    {
        World d;
        StatementTrace trace(d.w);
        // Resetting m runs the main window's destructor. The trace was started before it, so the
        // destructor's statement is caught.
        d.m.reset();
        QCOMPARE(trace.texts(QStringLiteral("ADOConnection1")),
                 QStringList{QStringLiteral("update tbl_dzb set zxip='' \r\n where vekyhm='10231'")});
        // The seeded zxip for this user was not empty, and after destruction it is.
        QCOMPARE(d.w.value(QStringLiteral("vek"), QStringLiteral("select zxip from tbl_dzb")), QString());
    }

    // --- tray ---

    void flashing()
    {
        World d;
        const QTimer* versionCheck = d.child<QTimer>("Timer_vercheck");
        QTimer* flashing = d.child<QTimer>("Timer_tp");
        const QSystemTrayIcon* tray = d.child<QSystemTrayIcon>("TrayIcon1");
        // The version check is already running before any show, with an interval of 600000 ms.
        QVERIFY(versionCheck->isActive()); // the version check runs before any login
        QCOMPARE(versionCheck->interval(), 600000);
        QCOMPARE(d.m->trayIconName(), QStringLiteral("BIG"));
        QCOMPARE(tray->toolTip(), QStringLiteral("Vekora客户端"));
        QVERIFY(tray->isVisible());
        // The flashing timer has an 800 ms interval but is not running when the window is built.
        QCOMPARE(flashing->interval(), 800);
        QVERIFY(!d.m->trayAlertRunning());
        QStringList seen;
        // Calling the handler directly steps the icon, whether or not the timer runs. Starting
        // from BIG, the cycle goes SMAIL, BIG, NORMAL and then repeats.
        for (int i = 0; i < 4; ++i) {
            d.m->Timer_tpTimer();
            seen << d.m->trayIconName();
        }
        QCOMPARE(seen, (QStringList{"SMAIL", "BIG", "NORMAL", "SMAIL"}));
        // Stopping leaves the last step; a restart goes on from it; jz restores the steady icon only.
        flashing->start();
        // Stopping the timer does not reset the step. The next tick carries on from SMAIL to BIG.
        flashing->stop();
        QCOMPARE(d.m->trayIconName(), QStringLiteral("SMAIL"));
        d.m->Timer_tpTimer();
        QCOMPARE(d.m->trayIconName(), QStringLiteral("BIG"));
        d.m->Timer_tpTimer();
        QCOMPARE(d.m->trayIconName(), QStringLiteral("NORMAL"));
        // jz sets BIG and step 0. The next tick then gives SMAIL, so step 0 is where the cycle
        // begins.
        d.m->jz();
        QCOMPARE(d.m->trayIconName(), QStringLiteral("BIG"));
        QCOMPARE(d.m->trayIconStep(), 0);
        d.m->Timer_tpTimer();
        QCOMPARE(d.m->trayIconName(), QStringLiteral("SMAIL"));
        QCOMPARE(tray->toolTip(), QStringLiteral("Vekora客户端"));
        // The browser page's show stops the flashing.
        flashing->start();
        // Showing the main window, with its browser page, stops the flashing.
        d.m->show();
        d.settle();
        QVERIFY(!d.m->trayAlertRunning());
    }

    // The tray shows the pictures of the program's resources at every step, not the figures drawn when
    // they cannot be read.
    void trayShowsThePictures()
    {
        // At each of four steps the tray icon is compared pixel by pixel with the resource PNG of
        // the current name. Both images are converted to the same format first, so the comparison
        // is not thrown off by format.
        World d;
        const QSystemTrayIcon* tray = d.child<QSystemTrayIcon>("TrayIcon1");
        QStringList seen;
        for (int step = 0; step < 4; ++step) {
            const QString name = d.m->trayIconName();
            seen << name;
            const QImage picture =
                QImage(QStringLiteral(":/vekora/icons/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!picture.isNull(), qPrintable(name));
            QCOMPARE(tray->icon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     picture);
            d.m->Timer_tpTimer();
        }
        // A fresh window starts at BIG, so four steps read BIG, SMAIL, BIG, NORMAL.
        QCOMPARE(seen, (QStringList{"BIG", "SMAIL", "BIG", "NORMAL"}));
    }

    // A tray double-click hides and shows the window but, unlike close, frees no pages.
    void doubleClickTogglesWithoutFreeingPages()
    {
        World d;
        d.m->show();
        d.settle();
        d.click(QStringLiteral("发送通知"));
        QPointer<QWidget> send = d.m->page(Tmain::Page::Send);
        d.m->WMTrayNotify(QSystemTrayIcon::DoubleClick);
        QVERIFY(!d.m->isVisible());
        QVERIFY(send);
        d.m->WMTrayNotify(QSystemTrayIcon::DoubleClick);
        d.settle();
        QVERIFY(d.m->isVisible());
        QVERIFY(send);
        // Index 0 shows that the show handler ran again when the window came back.
        QCOMPARE(d.child<QStackedWidget>("RzPageControl1")->currentIndex(), 0); // the show handler ran
        // miPropertiesClick on an already visible window changes nothing.
        d.m->miPropertiesClick(); // visible already: nothing happens
        QVERIFY(d.m->isVisible());
    }

    void trayIgnoredUnderAModalBox()
    {
        World d;
        d.m->show();
        d.settle();
        bool visibleAfter = false;
        bool menuShown = true;
        // This single shot runs inside box.exec's modal loop. It sends both tray events while the
        // box is open, records the results and closes the box.
        QTimer::singleShot(0, [&] {
            d.m->WMTrayNotify(QSystemTrayIcon::DoubleClick);
            d.m->WMTrayNotify(QSystemTrayIcon::Context);
            visibleAfter = d.m->isVisible();
            menuShown = d.child<QMenu>("PopupMenu1")->isVisible();
            QApplication::activeModalWidget()->close();
        });
        QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("x"), QMessageBox::Ok, d.m.get());
        box.exec();
        // The double-click did not hide the window, and the context event showed no menu.
        QVERIFY(visibleAfter);
        QVERIFY(!menuShown);
        // Once the box is closed the context event does show the menu. It is then closed so no
        // popup is left open.
        d.m->WMTrayNotify(QSystemTrayIcon::Context);
        QVERIFY(d.child<QMenu>("PopupMenu1")->isVisible());
        d.child<QMenu>("PopupMenu1")->close();
    }

    void showRequestFromAnotherProgram()
    {
        World d;
        d.m->show();
        d.settle();
        d.m->hide();
        // The request comes as if from another program and is delivered asynchronously, so the
        // test waits up to 5 s for the window.
        QVERIFY(platform::ShowRequestServer::requestShow());
        QVERIFY(QTest::qWaitFor([&] { return d.m->isVisible(); }, 5000));
    }

    // Before the first show the login is still open: a show request does not bring up the window.
    void showRequestBeforeLogin()
    {
        World d;
        // Neither the show message nor the hot key brings up the window before the first show.
        d.m->WMShowMain();
        d.m->WMHotKey();
        QVERIFY(!d.m->isVisible());
    }

    void accessibleNavigation()
    {
        World d;
        // The item's accessible name equals its caption. No show is needed for this.
        QToolButton* item = d.child<NavBar>("RzGroupBar1")->findItem(QStringLiteral("发送通知"));
        QVERIFY(item);
        QCOMPARE(item->accessibleName(), QStringLiteral("发送通知"));
        QCOMPARE(d.child<NavGroup>("RzGroup2")->caption(), QStringLiteral("业务操作"));
        QCOMPARE(d.child<NavGroup>("RzGroup1")->caption(), QStringLiteral("系统操作"));
    }
    // Runs last: after the end is requested no further modal loop runs in this process.
    void exitAsks_data()
    {
        QTest::addColumn<bool>("fromTray");
        QTest::addColumn<bool>("visibleBefore");
        QTest::newRow("navigation item") << false << true;
        QTest::newRow("tray menu, window hidden") << true << false;
    }
    // Runs for both entry points, the navigation item and the tray menu. The first answer declines
    // and the second confirms.
    void exitAsks()
    {
        QFETCH(bool, fromTray);
        QFETCH(bool, visibleBefore);
        World d;
        d.m->show();
        d.settle();
        if (!visibleBefore)
            d.m->hide();
        // The box helper answers the next question from this queue.
        d.boxes.answers = {7}; // No
        if (fromTray)
            d.child<QAction>("miclose")->trigger();
        else
            d.click(QStringLiteral("退出"));
        QCOMPARE(d.boxes.boxes.size(), 1);
        QCOMPARE(d.boxes.boxes[0].text, QStringLiteral("确认退出吗？"));
        QCOMPARE(d.boxes.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(d.boxes.boxes[0].flags, 36);
        // Declining leaves the window's visibility as it was, whether it was shown or hidden.
        QCOMPARE(d.m->isVisible(), visibleBefore);
        QVERIFY(!d.m->exitRequested());
        QVERIFY(!VekApplication::instance()->endRequested());

        // The second round calls the slots directly rather than going through the item or the
        // action.
        d.boxes.answers = {6}; // Yes
        if (fromTray)
            d.m->micloseClick();
        else
            d.m->RzGroup1Items3Click(nullptr);
        // Confirming asks the application to end with exit code 0. The request is cleared so that
        // the process keeps running.
        QVERIFY(VekApplication::instance()->endRequested());
        QCOMPARE(VekApplication::instance()->exitCode(), 0);
        VekApplication::instance()->clearEndRequest();
        // A plain close afterwards hides again without asking.
        d.m->show();
        d.settle();
        d.m->close();
        QCOMPARE(d.boxes.boxes.size(), 2);
    }

};

int main(int argc, char** argv)
{
    // The application is built before the test object, so VekApplication::instance() is available
    // to every slot. qExec runs the private slots in declaration order, which keeps exitAsks last.
    VekApplication app(argc, argv);
    TstMainWindow t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mainwindow.moc"
