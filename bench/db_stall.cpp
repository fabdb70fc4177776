// The window's longest event-loop stall and the time to each action's message while the database does
// not answer at once, with the window driven through its own controls:
//   lock   another process holds the main catalog's exclusive lock for 30 s while the user marks a
//          notice read, queries, replies and sends;
//   slow   a send to 5,000 people stores through a trigger that takes a few milliseconds a row while
//          the user does the same;
//   silent the main catalog is an ODBC server (FreeTDS) at a TCP port that accepts and never answers:
//          the login, the browser's query and a send.
//   bench_db_stall lock|slow|silent     (bench/db_stall.sh runs all three)
//   bench_db_stall --hold <file> <seconds>   the other process of "lock"
// Each line: the case, the action, the longest stall in ms, the time to its message in ms, the message.
// The figures are impossible (and the program fails) when an action ends in no message.

#include "U_main.h"
#include "accounts/U_dl.h"
#include "core/U_datamodule.h"
#include "loggedinclient.h"
#include "navbar.h"
#include "notices/U_fstz.h"
#include "notices/U_tzll.h"
#include "vekapplication.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

using namespace vek;

namespace {

QTextStream out(stdout);
int impossible = 0;

// Holds `file`'s exclusive lock for `seconds`, then lets go.
int hold(const QString& file, int seconds)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    db.setDatabaseName(file);
    if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
        QTextStream(stderr) << "cannot lock " << file << ": " << db.lastError().text() << '\n';
        return 1;
    }
    QTextStream(stdout) << "locked" << Qt::endl;
    QThread::sleep(seconds);
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return 0;
}

// Measures one action: from `act` until `ended` holds (or 120 s), the event loop's longest stall.
// An action that succeeds without a box (a listing) passes `quiet`: its end is its message then.
void measure(const QString& which, const QString& action, LoggedInClient& c, const std::function<void()>& act,
             const std::function<bool()>& ended, bool quiet = false)
{
    c.boxes.boxes.clear();
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    act();
    // Ended, and its box shown unless it needs none (a box that comes later still counts).
    const bool done = QTest::qWaitFor([&] { return ended() && (quiet || !c.boxes.boxes.isEmpty()); }, 120000);
    QTest::qWait(0);
    const qint64 took = clock.elapsed();
    const QString message = c.boxes.boxes.isEmpty() ? (done ? QStringLiteral("<listed, no box>") : QStringLiteral("<no message>"))
                                                    : c.boxes.boxes.last().text.left(60);
    out << which << '\t' << action << '\t' << stalls.longest() << " ms stall\t" << took << " ms to the message\t"
        << message.simplified() << Qt::endl;
    if (!done || took <= 0)
        ++impossible;
}

struct Plant : LoggedInClient {
    explicit Plant(std::function<void(Settings&)> settings = {})
        : LoggedInClient({.rows = [](const TestWorld& w) {
                              QString sql = QStringLiteral(
                                  "begin;insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','运行部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('2002','检修公司',null,'');");
                              for (int i = 0; i < 5000; ++i)
                                  sql += QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('2002%1','职工%2','%3','');")
                                             .arg(i + 1, 4, 10, QLatin1Char('0'))
                                             .arg(i)
                                             .arg(100000 + i);
                              sql += QStringLiteral(
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{1}','消息','通知','一','李四','10232','张三','10231','2026-12-01','2026-12-01','否');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{2}','消息','通知','二','李四','10232','张三','10231','2026-12-02','2026-12-02','否');commit");
                              w.sql(QStringLiteral("vek"), sql);
                          },
                          .settings = [settings](Settings& s) {
                              s.port = 0;
                              if (settings)
                                  settings(s);
                          }})
    {
        m->show();
    }
    Ttzll* browser() const { return m->browser(); }
    void browse()
    {
        navigate(QStringLiteral("通知浏览"));
        settle();
    }
};

// The browser's actions and a send, each through the window's controls.
void browserAndSend(const QString& which, Plant& c, bool withSend)
{
    const auto settled = [&c] { return !c.browser() || !c.browser()->busy(); };
    measure(which, QStringLiteral("mark read"), c, [&c] {
        QTableWidget* grid = childOf<QTableWidget>(c.browser(), "RzDBGrid1");
        const QPoint at = grid->visualItemRect(grid->item(0, 2)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }, settled);
    measure(which, QStringLiteral("reply"), c, [&c] {
        childOf<QAction>(c.browser(), "N1")->trigger();
        QLineEdit* text = childOf<QLineEdit>(c.browser(), "RzEdit1");
        text->setText(QStringLiteral("收到"));
        QTest::keyClick(text, Qt::Key_Return);
    }, settled);
    measure(which, QStringLiteral("query"), c, [&c] {
        childOf<QComboBox>(c.browser(), "cbb_xt")->setCurrentIndex(0);
        LoggedInClient::click(childOf<QPushButton>(c.browser(), "Button3"));
    }, settled, true);
    if (!withSend)
        return;
    c.navigate(QStringLiteral("发送通知"));
    auto* page = qobject_cast<Tfstz*>(c.m->page(Tmain::Page::Send));
    measure(which, QStringLiteral("send"), c, [&c, page] {
        const auto found = childOf<QTreeWidget>(page, "TreeView1")->findItems(QStringLiteral("张三"), Qt::MatchStartsWith | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            childOf<QTreeWidget>(page, "TreeView1")->setCurrentItem(found.first());
            LoggedInClient::click(childOf<QPushButton>(page, "Button1"));
        }
        childOf<QLineEdit>(page, "edt_zt")->setText(QStringLiteral("检修"));
        LoggedInClient::click(childOf<QPushButton>(page, "Button3"));
    }, [page] { return !page->isSending(); });
}

int lockCase(const QString& self)
{
    Plant c;
    c.browse();
    QProcess other;
    other.start(self, {QStringLiteral("--hold"), c.w.dbFile(QStringLiteral("vek")), QStringLiteral("30")});
    if (!other.waitForReadyRead(10000)) {
        QTextStream(stderr) << "the other process took no lock\n";
        return 1;
    }
    browserAndSend(QStringLiteral("lock 30 s"), c, true);
    other.waitForFinished(60000);
    return 0;
}

int slowCase()
{
    Plant c;
    c.browse();
    // A trigger that takes a few milliseconds for every row a send stores.
    c.w.sql(QStringLiteral("vek"), QStringLiteral(
        "create trigger slow_store after insert on tbl_main begin "
        "select count(*) from (with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) select i from n); end"));
    c.navigate(QStringLiteral("发送通知"));
    auto* page = qobject_cast<Tfstz*>(c.m->page(Tmain::Page::Send));
    const auto found = childOf<QTreeWidget>(page, "TreeView1")->findItems(QStringLiteral("检修公司"), Qt::MatchExactly | Qt::MatchRecursive);
    childOf<QTreeWidget>(page, "TreeView1")->setCurrentItem(found.value(0));
    LoggedInClient::click(childOf<QPushButton>(page, "Button1"));
    childOf<QLineEdit>(page, "edt_zt")->setText(QStringLiteral("明早检修"));
    LoggedInClient::click(childOf<QPushButton>(page, "Button3"));
    c.browse();
    browserAndSend(QStringLiteral("slow send"), c, false);
    if (!QTest::qWaitFor([page] { return !page || !page->isSending(); }, 300000))
        ++impossible;
    return 0;
}

int silentCase()
{
    // A server that accepts and never answers, on a thread of its own.
    QThread serverThread;
    auto* server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost)) {
        QTextStream(stderr) << "no listening port\n";
        return 1;
    }
    const quint16 port = server->serverPort();
    server->moveToThread(&serverThread);
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        while (QTcpSocket* s = server->nextPendingConnection())
            s->setParent(server); // kept open, never answered
    });
    serverThread.start();
    const QString odbc = QStringLiteral("odbc:DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=%1;DATABASE=vek;UID=sa;PWD=vx;TDS_Version=7.3").arg(port);
    {
        Plant c([odbc](Settings& s) {
            s.setDatabase(QStringLiteral("vek"), odbc);
            s.databaseTimeoutSeconds = 5;
        });
        // The login through its dialog.
        auto* dl = c.adopt(new Tdl(*c.dm));
        measure(QStringLiteral("silent server"), QStringLiteral("login window"), c, [dl] { dl->show(); }, [dl] { return !dl->busy(); });
        dl->findChild<QLineEdit*>(QStringLiteral("edt_yhm"))->setText(QStringLiteral("10231"));
        dl->findChild<QLineEdit*>(QStringLiteral("edt_kl"))->setText(QStringLiteral("pw"));
        measure(QStringLiteral("silent server"), QStringLiteral("login"), c,
                [dl] { LoggedInClient::click(dl->findChild<QPushButton*>(QStringLiteral("btn_dl"))); }, [dl] { return !dl->busy(); });
        dl->close();
        const auto settled = [&c] { return c.browser() && !c.browser()->busy(); };
        measure(QStringLiteral("silent server"), QStringLiteral("query"), c,
                [&c] { c.navigate(QStringLiteral("通知浏览")); }, settled);
        c.navigate(QStringLiteral("发送通知"));
        auto* page = qobject_cast<Tfstz*>(c.m->page(Tmain::Page::Send));
        measure(QStringLiteral("silent server"), QStringLiteral("send"), c, [page] {
            LoggedInClient::click(childOf<QPushButton>(page, "RzButton1")); // the tree again, from the silent server
        }, [page] { return !page->isLoading(); });
    }
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--hold") {
        QCoreApplication app(argc, argv);
        return hold(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    VekApplication app(argc, argv);
    const QString which = app.arguments().value(1);
    int code = 2;
    if (which == QLatin1String("lock"))
        code = lockCase(app.applicationFilePath());
    else if (which == QLatin1String("slow"))
        code = slowCase();
    else if (which == QLatin1String("silent"))
        code = silentCase();
    else
        QTextStream(stderr) << "usage: bench_db_stall lock|slow|silent\n";
    if (code == 0 && impossible > 0) {
        QTextStream(stderr) << impossible << " actions ended in no message: the figures are not true\n";
        return 1;
    }
    return code;
}
