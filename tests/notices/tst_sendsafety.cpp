// A large send while the user and other programs go on working: the other pages' statements are never
// part of the send's transaction, another writer holding the database does not freeze the window, and
// whatever the user does meanwhile (hiding the window, quitting from the tray or the navigation bar,
// the session ending) the send ends with its result and its rows are all there or none.

#include "core/U_datamodule.h"
#include "U_main.h"
#include "accounts/U_yhxxpz.h"
#include "notices/U_fstz.h"
#include "notices/U_tzll.h"
#include "core/datagram.h"
#include "platform/system.h"
#include "platform/messagebox.h"
#include "loggedinclient.h"
#include "required.h"
#include "xserver.h"
#include "vekapplication.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <csignal>

using namespace vek;

namespace {

// The workstations of the people online: 127.0.0.2 of this machine's loopback, where the test listens
// on a notice port of its own (the client under test holds its own notice port, and a login clears
// the online address of everyone else at the client's own address, which may be 127.0.0.1).
const QString kOnline = QStringLiteral("127.0.0.2");

// Department 2099 "检修公司" of `people` members in teams of 99; the first `online` of them are online
// at this machine. Without the demo plant, the plant's root and Zhang San (10231) and Li Si (10232)
// of team 200101 too.
void addCompany(const TestWorld& w, int people, int online, bool demoPlant = false)
{
    QString sql = QStringLiteral("begin;");
    if (!demoPlant)
        sql += QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部',null,'');"
                              "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','运行部',null,'');"
                              "insert into tbl_dzb(code,name,vekyhm,zxip) values('200101','集控一值','','');"
                              "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','');"
                              "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','127.0.0.2');");
    sql += QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('2099','检修公司',null,'');");
    for (int i = 0; i < people; ++i) {
        const QString team = QStringLiteral("2099%1").arg(i / 99 + 1, 2, 10, QLatin1Char('0'));
        if (i % 99 == 0)
            sql += QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('%1','班组%2','','');").arg(team).arg(i / 99 + 1);
        sql += QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('%1%2','职工%3','%4','%5');")
                   .arg(team)
                   .arg(i % 99 + 1, 2, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(100000 + i)
                   .arg(i < online ? kOnline : QString());
    }
    w.sql(QStringLiteral("vek"), sql + QStringLiteral("commit;"));
}

struct Client : LoggedInClient {
    QUdpSocket inbox;
    QPointer<Tyhxxpz> staff;
    int people;
    QList<QByteArray> got; // every datagram at the online workstations, read as it arrives

    Client(int people, int online)
        : LoggedInClient({.rows = [people, online](const TestWorld& w) {
              addCompany(w, people, online);
              w.sql(QStringLiteral("vek"), QStringLiteral(
                  "insert into tbl_jxry(code,name,vekyhm,zy) values('KPTA1','一值甲','KPTA1','汽机');"
                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{1}','消息','通知','一','李四','10232','张三','10231','2027-01-01','2027-01-01','否');"
                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{2}','消息','通知','二','李四','10232','张三','10231','2027-01-02','2027-01-02','否')"));
          }}),
          people(people)
    {
        quint16 port = freeUdpPort();
        while (port == this->port())
            port = freeUdpPort();
        if (!inbox.bind(QHostAddress(kOnline), port))
            qFatal("cannot listen on %s:%u", qPrintable(kOnline), port);
        QObject::connect(&inbox, &QUdpSocket::readyRead, [this] {
            while (inbox.hasPendingDatagrams())
                got << inbox.receiveDatagram().data();
        });
        // The client listens on its own port; what it sends goes to the test's port (a workstation's
        // notice port is the same everywhere, but two programs here cannot both hold it).
        const_cast<Settings&>(dm->settings()).port = port;
        m->show();
    }

    Tfstz* page() const { return qobject_cast<Tfstz*>(m->page(Tmain::Page::Send)); }
    bool received(int n)
    {
        return QTest::qWaitFor([this, n] { return got.size() >= n; }, 10000);
    }
    int count(const QString& select) const { return w.value(QStringLiteral("vek"), select).toInt(); }
    int sendRows() const { return count(QStringLiteral("select count(*) from tbl_main where fsrgh='10231' and jsrgh like '1_____'")); }

    // The send page with the whole company chosen and a subject, and "发 送" clicked.
    void startSend()
    {
        navigate(QStringLiteral("发送通知"));
        Tfstz* p = page();
        QVERIFY(p);
        const auto found = childOf<QTreeWidget>(p, "TreeView1")->findItems(QStringLiteral("检修公司"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        childOf<QTreeWidget>(p, "TreeView1")->setCurrentItem(found.first());
        click(childOf<QPushButton>(p, "Button1"));
        childOf<QLineEdit>(p, "edt_zt")->setText(QStringLiteral("明早检修"));
        click(childOf<QPushButton>(p, "Button3"));
        QVERIFY(p->isSending());
        // The recipients are looked up on the worker; then the rows are stored.
        QVERIFY(QTest::qWaitFor([p] { return !childOf<QLabel>(p, "lbl_progress")->isHidden() || !p->isSending(); }, 30000));
    }
    // Waits until the send's result box has been shown.
    bool sendEnded(int timeout = 30000)
    {
        return QTest::qWaitFor([this] {
            return boxes.texts().contains(QStringLiteral("发送成功！")) || boxes.texts().contains(QStringLiteral("发送失败，请确认网络正常！"));
        }, timeout);
    }
    // Waits for the progress line of a send phase ("正在保存通知：" or "正在发送通知：").
    bool inPhase(const QString& phase)
    {
        return QTest::qWaitFor([this, phase] { return page() && childOf<QLabel>(page(), "lbl_progress")->text().startsWith(phase); }, 20000);
    }
};

// Another program's write transaction on the main catalog: readers go on, writers wait for it.
class OtherWriter {
public:
    explicit OtherWriter(const QString& file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")))
            qFatal("cannot take the write lock of %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
    }
    ~OtherWriter()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name = QStringLiteral("other-writer");
};

// The longest time the event loop did not turn, measured by a timer that fires at every turn.

} // namespace

class TstSendSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A reply, a mark-read and a staff edit made from the window while a send to 10,000 stores its
    // rows: each is stored at once and stays stored, whether the send then succeeds or fails.
    void otherWorkDuringASend_data()
    {
        QTest::addColumn<bool>("sendFails");
        QTest::newRow("the send succeeds") << false;
        QTest::newRow("the send fails at its last row") << true;
    }
    void otherWorkDuringASend()
    {
        QFETCH(bool, sendFails);
        Client c(10000, 0);
        // The send's last row repeats the first row's key: its transaction fails at the very end.
        int made = 0;
        c.w.workstation()->setGuidSource([&made, &c, sendFails] {
            ++made;
            return sendFails && made == c.people ? QStringLiteral("{G1}") : QStringLiteral("{G%1}").arg(made);
        });
        c.navigate(QStringLiteral("通知浏览"));
        c.settle();
        c.staff = c.adopt(new Tyhxxpz(*c.dm, c.m.get()));
        c.staff->show();
        c.settle();
        QCOMPARE(c.staff->findChild<QTableWidget*>(QStringLiteral("DBGrid1"))->rowCount(), 1);

        c.startSend();
        QVERIFY(childOf<QLabel>(c.page(), "lbl_progress")->text().startsWith(QStringLiteral("正在保存通知：")));
        // The reply, while the send's transaction is open.
        c.navigate(QStringLiteral("通知浏览"));
        Ttzll* browser = c.m->browser();
        QTRY_VERIFY_WITH_TIMEOUT(!browser->busy(), 60000);
        childOf<QTableWidget>(browser, "RzDBGrid1")->setCurrentCell(0, 2);
        childOf<QAction>(browser, "N1")->trigger();
        childOf<QLineEdit>(browser, "RzEdit1")->setText(QStringLiteral("收到"));
        QTest::keyClick(childOf<QLineEdit>(browser, "RzEdit1"), Qt::Key_Return);
        // The browser takes its next action once the reply has ended (a second one meanwhile does nothing).
        QTRY_VERIFY_WITH_TIMEOUT(!browser->busy(), 60000);
        // Mark-read by a double-click on the other notice, the staff edit by its dialog.
        QTableWidget* grid = childOf<QTableWidget>(browser, "RzDBGrid1");
        const QPoint at = grid->visualItemRect(grid->item(1, 2)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        auto* trade = c.staff->findChild<QLineEdit*>(QStringLiteral("edt_zy"));
        trade->selectAll();
        typeText(trade, QStringLiteral("锅炉"));
        c.click(c.staff->findChild<QPushButton*>(QStringLiteral("btn_bc")));

        QVERIFY(QTest::qWaitFor([&c] { return c.boxes.boxes.size() == 2; }, 30000));
        c.settle(); // the mark-read and the staff edit
        QTest::qWait(50);
        c.w.workstation()->setGuidSource({});
        // The reply's "发送成功！" and the send's result, and nothing else (no "database is locked").
        QStringList texts = c.boxes.texts();
        QStringList expected{QStringLiteral("发送成功！"), sendFails ? QStringLiteral("发送失败，请确认网络正常！") : QStringLiteral("发送成功！")};
        texts.sort();
        expected.sort();
        QCOMPARE(texts, expected);
        QCOMPARE(c.sendRows(), sendFails ? 0 : c.people);
        QCOMPARE(c.count(QStringLiteral("select count(*) from tbl_main where zt='收到' and jsrgh='10232'")), 1);
        QCOMPARE(c.count(QStringLiteral("select count(*) from tbl_main where sfcy='是'")), 1);
        QCOMPARE(c.w.value(QStringLiteral("vek"), QStringLiteral("select zy from tbl_jxry")), QStringLiteral("锅炉"));
        QVERIFY(c.received(1));
        QCOMPARE(c.got, QList<QByteArray>{notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("收到"))});
        QVERIFY(!c.dm->ADOConnection1.inTransaction());
    }

    // Another program holds the catalog's write lock for longer than the driver waits: the window keeps
    // answering all along, and the send ends with its failure message, nothing stored.
    void otherWriterHoldsTheDatabase()
    {
        Client c(2000, 10);
        std::optional<OtherWriter> other(std::in_place, c.w.dbFile(QStringLiteral("vek")));
        QElapsedTimer clock;
        clock.start();
        c.startSend();
        // From the click on, while the send waits for the lock.
        StallMeter stalls;
        QElapsedTimer sinceClick;
        sinceClick.start();
        QVERIFY(c.sendEnded(60000));
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= 4000, qPrintable(QString::number(waited))); // the driver's own wait, not a freeze
        // The event loop never stood still for the driver's wait (5 s on the user-interface thread
        // before): however slow the machine, it turned all along that wait.
        QVERIFY2(stalls.longest() < sinceClick.elapsed() / 4,
                 qPrintable(QStringLiteral("%1 ms of %2 ms").arg(stalls.longest()).arg(sinceClick.elapsed())));
        QCOMPARE(c.boxes.texts(), QStringList{QStringLiteral("发送失败，请确认网络正常！")});
        other.reset();
        QCOMPARE(c.sendRows(), 0);
        QTest::qWait(200);
        QCOMPARE(c.got.size(), 0);
        // Once the other program is done, the same send goes through.
        c.boxes.boxes.clear();
        c.click(childOf<QPushButton>(c.page(), "Button3"));
        QVERIFY(c.sendEnded());
        QCOMPARE(c.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(c.sendRows(), 2000);
    }

    // Hiding the window, or quitting from the tray or the navigation bar, during either phase of a
    // send: the send runs to its end and shows its result; quitting waits for it in a window of its own
    // that shows the send's progress, while the window's thread goes on answering.
    void windowGoesDuringASend_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("phase");
        for (const QString& phase : {QStringLiteral("正在保存通知："), QStringLiteral("正在发送通知：")}) {
            const QString when = phase.startsWith(QStringLiteral("正在保存")) ? QStringLiteral(" while storing") : QStringLiteral(" while sending");
            QTest::newRow(qPrintable(QStringLiteral("window closed") + when)) << QStringLiteral("close") << phase;
            QTest::newRow(qPrintable(QStringLiteral("tray exit") + when)) << QStringLiteral("tray") << phase;
            QTest::newRow(qPrintable(QStringLiteral("退出") + when)) << QStringLiteral("exit") << phase;
        }
    }
    void windowGoesDuringASend()
    {
        QFETCH(QString, how);
        QFETCH(QString, phase);
        const int online = 100; // all of them fit the test's socket buffer when the rest go out at once
        Client c(phase.startsWith(QStringLiteral("正在保存")) ? 2000 : 400, online);
        c.startSend();
        QVERIFY(c.inPhase(phase));
        if (how == QLatin1String("close")) {
            c.m->close();
            QVERIFY(!c.m->isVisible());
            QVERIFY(!c.m->page(Tmain::Page::Send)); // the page has gone with the window
            QVERIFY(c.sendEnded());
            QCOMPARE(c.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        } else {
            c.boxes.answers = {platform::IdYes};
            VekApplication::instance()->clearEndRequest(); // an earlier row's end
            QElapsedTimer answered;
            answered.start();
            if (how == QLatin1String("tray"))
                childOf<QAction>(*c.m, "miclose")->trigger();
            else
                c.navigate(QStringLiteral("退出"));
            // The click came back at once, the send still under way, its progress in a window of its own.
            QVERIFY2(answered.elapsed() < 3000, qPrintable(QString::number(answered.elapsed())));
            QPointer<QWidget> progress;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("sendProgress") && w->isVisible())
                    progress = w;
            QVERIFY(progress);
            QVERIFY(!VekApplication::instance()->endRequested());
            QVERIFY(QTest::qWaitFor([&] {
                return childOf<QLabel>(progress.data(), "lbl_progress")->text().startsWith(QStringLiteral("正在"));
            }, 5000));
            // "退出" of the tray again meanwhile: no second question, the same window waits on.
            childOf<QAction>(*c.m, "miclose")->trigger();
            QCOMPARE(c.boxes.texts(), QStringList{QStringLiteral("确认退出吗？")});
            QVERIFY(progress && progress->isVisible());
            // The question, then the send's result, then the end.
            QVERIFY(QTest::qWaitFor([] { return VekApplication::instance()->endRequested(); }, 30000));
            QCOMPARE(c.boxes.texts(), (QStringList{QStringLiteral("确认退出吗？"), QStringLiteral("发送成功！")}));
            QVERIFY(!progress || !progress->isVisible());
        }
        QCOMPARE(c.sendRows(), c.people);
        QVERIFY(c.received(online));
        QCOMPARE(c.got.size(), online);
    }

#ifndef Q_OS_WIN
    // The session ends (SIGTERM) or the display is lost during a send of the real client's start-up: the
    // rows are all there or none, the datagrams of stored rows go out, no box waits for an answer, the
    // user is no longer shown online, and the log says what became of the send.
    void sessionEndDuringASend_data()
    {
        QTest::addColumn<bool>("whileStoring"); // else while sending
        QTest::addColumn<bool>("displayLost");  // else SIGTERM
        QTest::newRow("while storing (another writer holds the database)") << true << false;
        QTest::newRow("while sending") << false << false;
        QTest::newRow("display lost while sending") << false << true;
    }
    void sessionEndDuringASend()
    {
        QFETCH(bool, whileStoring);
        QFETCH(bool, displayLost);
        TestWorld w(true);
        std::optional<Xvfb> screen; // a server of the test's own, which it ends
        if (displayLost) {
            screen.emplace(QStringLiteral("1024x768x24"), 240);
            if (screen->display.isEmpty())
                VEK_SKIP_UNLESS_COMPLETE("no X server could be started (Xvfb and xdotool are needed)");
        }
        // The online workstations are this machine, where the test listens on a port of its own: the
        // client sends there once it is logged in, and keeps its own notice port.
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress(kOnline), freeUdpPort()));
        quint16 ownPort = freeUdpPort();
        while (ownPort == inbox.localPort())
            ownPort = freeUdpPort();
        const int online = 100;
        addCompany(w, 400, online, true);
        QProcess station;
        QProcessEnvironment env = clientEnvironment(w, w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(ownPort)),
                                                    displayLost ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        if (displayLost)
            env.insert(QStringLiteral("DISPLAY"), screen->display);
        station.setProcessEnvironment(env);
        station.setWorkingDirectory(w.dir());
        station.start(QStringLiteral(VEK_STATION), {});
        QVERIFY(station.waitForStarted());
        QString out;
        auto command = [&](const QString& line, const QString& expect) {
            station.write((line + QLatin1Char('\n')).toUtf8());
            return QTest::qWaitFor([&] {
                out += QString::fromUtf8(station.readAllStandardOutput());
                return out.contains(expect);
            }, 20000);
        };
        QVERIFY2(command(QStringLiteral("login\t10001\t1234"), QStringLiteral("main\tshown")), qPrintable(out));
        out.clear();
        QVERIFY2(command(QStringLiteral("sendport\t%1").arg(inbox.localPort()), QStringLiteral("ok\n")), qPrintable(out));
        out.clear();
        QVERIFY2(command(QStringLiteral("nav\t发送通知"), QStringLiteral("ok\t发送通知")), qPrintable(out));
        out.clear();
        QVERIFY2(command(QStringLiteral("choose\t检修公司"), QStringLiteral("ok\t检修公司\n")), qPrintable(out));
        std::optional<OtherWriter> other;
        if (whileStoring)
            other.emplace(w.dbFile(QStringLiteral("vek")));
        out.clear();
        if (whileStoring) // the click has started the storing, which waits for the other writer
            QVERIFY2(command(QStringLiteral("send"), QStringLiteral("send\tstarted\n")), qPrintable(out));
        else
            station.write("send\n");
        if (!whileStoring) // the first datagram has gone out
            QVERIFY2(QTest::qWaitFor([&] { return inbox.hasPendingDatagrams(); }, 15000), qPrintable(out + QString::fromUtf8(station.readAllStandardOutput() + station.readAllStandardError())));
        if (displayLost)
            screen->server.kill();
        else
            QVERIFY(signalProcess(station, SIGTERM));
        QVERIFY2(station.waitForFinished(20000), "the client did not end");
        QCOMPARE(station.exitStatus(), QProcess::NormalExit);
        if (!displayLost)
            QCOMPARE(station.exitCode(), 0);
        other.reset();
        out += QString::fromUtf8(station.readAllStandardOutput());
        const QString log = QString::fromUtf8(station.readAllStandardError());
        QVERIFY2(!out.contains(QStringLiteral("box\t")), qPrintable(out)); // no box was put up
        const QString rows = w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where fsrgh='10001' and zt=''"));
        if (whileStoring) {
            QVERIFY2(log.contains(QStringLiteral("提示: 发送失败，请确认网络正常！")), qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("database is locked")), qPrintable(log));
            QCOMPARE(rows, QStringLiteral("0"));
        } else {
            QVERIFY2(log.contains(QStringLiteral("提示: 发送成功！")), qPrintable(log));
            QCOMPARE(rows, QStringLiteral("400"));
            QCOMPARE(receiveDatagrams(inbox, online).size(), online); // the first ones before the end, the rest at it
        }
        if (!whileStoring) // (while the other writer held the database the address could not be cleared either)
            QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select zxip from tbl_dzb where vekyhm='10001'")), QString());
    }
#endif
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    TstSendSafety t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_sendsafety.moc"
