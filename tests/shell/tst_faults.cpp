// Database faults while the main window runs: the main catalog locked by another connection's write
// transaction, or a database file removed and put back. Every user action that touches the database
// shows the failure, writes nothing, leaves the client running, and works again once the fault is gone.

#include "core/U_datamodule.h"
#include "U_main.h"
#include "accounts/U_yhxxpz.h"
#include "accounts/U_zc.h"
#include "defects/U_bq_mis.h"
#include "navbar.h"
#include "notices/U_fstz.h"
#include "notices/U_tzll.h"
#include "plantdb.h"
#include "loggedinclient.h"
#include "vekapplication.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <optional>

using namespace vek;

namespace {

// act() types this as the new password, and done() compares the stored directory value against the
// same constant.
const QString kNewPassword = QStringLiteral("Abc123");

// Zhang San (10231) of team 200101 in the information centre's department, with two unread notices
// from Li Si, a directory row with his MIS password and one configured maintenance account.
struct Client : LoggedInClient {
    // A QPointer becomes null if the window is destroyed. prepare() sets it only for the "staff"
    // action.
    QPointer<Tyhxxpz> staff;

    Client()
        : LoggedInClient({.rows = [](const TestWorld& w) {
                              // Both seeded notices are unread ('否'). done("mark read") expects
                              // exactly one row to become '是', and done("send"/"reply") expects
                              // the count to rise from 2 to 3.
                              w.sql(QStringLiteral("vek"), QStringLiteral(
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20','厂部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('2001','运行部',null,'');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('200101','集控一值','','');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','');"
                                  "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010102','李四','10232','');"
                                  "insert into tbl_jxry(code,name,vekyhm,zy) values('KPTA1','一值甲','KPTA1','汽机');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{1}','消息','通知','一','李四','10232','张三','10231','2026-12-01','2026-12-01','否');"
                                  "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{2}','消息','通知','二','李四','10232','张三','10231','2026-12-02','2026-12-02','否')"));
                              // This is the directory's current password, which act("password")
                              // types into the old-password field.
                              w.sql(QStringLiteral("hr"), QStringLiteral(
                                  "insert into table_zd(code,name,rycode,password) values('20010101','张三','10231','旧pw')"));
                          },
                          .settings = [](Settings& s) { s.port = 0; },
                          .user = zhangSan(QStringLiteral("40830201"))})
    {
        // The window is shown at once, and actions() later checks it is still visible after the
        // fault.
        m->show();
    }

    // Everything in the four databases, table by table.
    QStringList contents() const
    {
        QStringList out;
        // Every table of every role is read in rowid order. Each row becomes one
        // "role.table:col|col" string, so two snapshots compare equal only if no row was added,
        // removed or changed.
        for (const QString& role : vekdb::roles())
            for (const QStringList& t : w.rows(role, QStringLiteral("select name from sqlite_master where type='table' order by name")))
                for (const QStringList& r : w.rows(role, QStringLiteral("select * from \"%1\" order by rowid").arg(t.first())))
                    out << role + QLatin1Char('.') + t.first() + QLatin1Char(':') + r.join(QLatin1Char('|'));
        return out;
    }
    // Takes the first value of the select as an integer, as used by the count(*) checks in done().
    int count(const QString& role, const QString& select) const { return w.value(role, select).toInt(); }
};

// Another connection's write transaction on a database: writers wait for it, readers do not.
class WriteLock {
public:
    explicit WriteLock(const QString& file)
    {
        // A connection of its own under a fixed name, so the client's connections are not touched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // BEGIN EXCLUSIVE holds SQLite's exclusive lock until release(). Failing to get it ends
        // the whole run with qFatal.
        if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("cannot lock %s: %s", qPrintable(file), qPrintable(db.lastError().text()));
    }
    ~WriteLock() { release(); }
    void release()
    {
        // Checking the name makes release() safe to call twice: once explicitly in actions() and
        // again from the destructor.
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            // The inner block drops this handle before removeDatabase, which Qt expects when
            // removing a connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            // The rollback gives up the lock without writing anything.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name = QStringLiteral("other-workstation");
};

// The file taken away from its path, as a user or a backup job would, and put back later.
class RemovedFile {
public:
    explicit RemovedFile(const QString& file) : m_file(file)
    {
        // The file is renamed, not deleted, so restore() can bring back the same content. A failed
        // rename ends the run.
        if (!QFile::rename(m_file, m_file + QStringLiteral(".away")))
            qFatal("cannot move %s away", qPrintable(m_file));
    }
    ~RemovedFile() { restore(); }
    void restore()
    {
        // The flag stops a second rename. If the rename back fails, the flag stays false and the
        // destructor tries again.
        if (!m_restored && QFile::rename(m_file + QStringLiteral(".away"), m_file))
            m_restored = true;
    }

private:
    QString m_file;
    bool m_restored = false;
};


// The window or page an action needs, set up before the fault.
void prepare(Client& c, const QString& action)
{
    c.settle(); // the window's first listing
    if (action == QLatin1String("list")) {
        // A notice that arrives after the window came up: only a new listing shows it.
        c.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_main(bh,xt,lx,zt,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sfcy) values('{3}','消息','通知','三','李四','10232','张三','10231','2026-12-03','2026-12-03','否')"));
        // The grid still shows 2 rows after the insert, so the third notice can appear only
        // through the new listing that done("list") expects.
        QCOMPARE(childOf<QTableWidget>(c.m->browser(), "RzDBGrid1")->rowCount(), 2);
    } else if (action == QLatin1String("send")) {
        c.navigate(QStringLiteral("发送通知"));
        auto* page = qobject_cast<Tfstz*>(c.m->page(Tmain::Page::Send));
        QVERIFY(page);
        // Exactly one tree item must match the name, and it is moved to the recipient list with
        // Button1.
        const auto found = childOf<QTreeWidget>(page, "TreeView1")->findItems(QStringLiteral("李四"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        childOf<QTreeWidget>(page, "TreeView1")->setCurrentItem(found.first());
        page->Button1Click();
        QCOMPARE(childOf<QListWidget>(page, "ListBox1")->count(), 1);
        // A recipient and a subject are set here, so act("send") only has to press Button3.
        childOf<QLineEdit>(page, "edt_zt")->setText(QStringLiteral("检修"));
    } else if (action == QLatin1String("password")) {
        c.navigate(QStringLiteral("MIS口令更改"));
        QVERIFY(qobject_cast<Tggkl*>(c.m->page(Tmain::Page::Password)));
    } else if (action == QLatin1String("staff")) {
        // The staff window gets the main window as parent and is kept through the QPointer field.
        c.staff = c.adopt(new Tyhxxpz(*c.dm, c.m.get()));
        c.staff->show();
        c.settle();
        // The one row is the seeded maintenance account, whose trade act("staff") changes.
        QCOMPARE(c.staff->findChild<QTableWidget*>(QStringLiteral("DBGrid1"))->rowCount(), 1);
    } else if (action == QLatin1String("defect")) {
        c.navigate(QStringLiteral("MIS 缺陷"));
        QVERIFY(qobject_cast<TBQ_MIS*>(c.m->page(Tmain::Page::MisDefects)));
    }
    c.settle(); // what the page reads when it is shown
    // Any box during preparation fails the row, so every box counted later comes from act().
    QVERIFY2(c.boxes.boxes.isEmpty(), qPrintable(c.boxes.texts().join(QLatin1Char('\n'))));
}

// Typing text that has no key of its own.
void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        // A press and release carrying the character as text make the line edit take it as typed
        // input, not as setText.
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// What the user does, through the mouse and keyboard.
void act(Client& c, const QString& action)
{
    if (action == QLatin1String("list")) {
        c.navigate(QStringLiteral("通知浏览"));
    } else if (action == QLatin1String("mark read")) {
        QTableWidget* grid = childOf<QTableWidget>(c.m->browser(), "RzDBGrid1");
        // Column 2 holds the subject, which done("list") also reads. The first click selects the
        // row, and the double-click marks it read.
        const QPoint at = grid->visualItemRect(grid->item(0, 2)).center();
        // A real double-click: press and release, then the second press as the double-click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    } else if (action == QLatin1String("reply")) {
        // Triggering N1 opens the reply field, and Return in it submits the typed reply.
        childOf<QAction>(c.m->browser(), "N1")->trigger();
        QLineEdit* text = childOf<QLineEdit>(c.m->browser(), "RzEdit1");
        text->clear();
        type(text, QStringLiteral("收到"));
        QTest::keyClick(text, Qt::Key_Return);
    } else if (action == QLatin1String("send")) {
        // The send stores off the user-interface thread: the action ends with its result.
        auto* page = qobject_cast<Tfstz*>(c.m->page(Tmain::Page::Send));
        c.click(childOf<QPushButton>(page, "Button3"));
        // Waits up to 20 seconds for the page to leave its sending state before settling.
        QVERIFY(QTest::qWaitFor([page] { return !page->isSending(); }, 20000));
    } else if (action == QLatin1String("password")) {
        auto* page = qobject_cast<Tggkl*>(c.m->page(Tmain::Page::Password));
        page->findChild<QLineEdit*>(QStringLiteral("edt_kl"))->setText(QStringLiteral("旧pw"));
        page->findChild<QLineEdit*>(QStringLiteral("edt_xkl"))->setText(kNewPassword);
        c.click(page->findChild<QPushButton*>(QStringLiteral("btn_zc")));
    } else if (action == QLatin1String("staff")) {
        auto* trade = c.staff->findChild<QLineEdit*>(QStringLiteral("edt_zy"));
        // Selecting all first makes the typed text replace the seeded trade instead of being added
        // to it.
        trade->selectAll();
        type(trade, QStringLiteral("锅炉"));
        c.click(c.staff->findChild<QPushButton*>(QStringLiteral("btn_bc")));
    } else if (action == QLatin1String("attendance")) {
        // The server's time of day while the sign-in's statements run.
        ServerClock clock(QDateTime(QDate(2029, 2, 28), QTime(9, 0)));
        // The sign-in is the first item of that group, clicked while the server clock above is in
        // force.
        c.click(childOf<NavGroup>(*c.m, "RzGroup3")->item(0));
        c.settle();
    } else if (action == QLatin1String("defect")) {
        auto* page = qobject_cast<TBQ_MIS*>(c.m->page(Tmain::Page::MisDefects));
        childOf<QLineEdit>(*page, "edt_xm")->setText(QStringLiteral("张三"));
        childOf<QLineEdit>(*page, "edt_dh")->setText(QStringLiteral("6120"));
        childOf<QLineEdit>(*page, "edt_dz")->setText(QStringLiteral("集控楼"));
        childOf<QPlainTextEdit>(*page, "mm_ms")->setPlainText(QStringLiteral("打印机不出纸"));
        c.click(childOf<QPushButton>(*page, "btn_save"));
    }
    // Settles after every action, so the checks see the finished outcome and any box it raised.
    c.settle();
}

// Whether the action's effect is there for everyone to see.
bool done(const Client& c, const QString& action)
{
    if (action == QLatin1String("list"))
        return c.m->browser() && childOf<QTableWidget>(c.m->browser(), "RzDBGrid1")->rowCount() == 3 && childOf<QTableWidget>(c.m->browser(), "RzDBGrid1")->item(0, 2)->text() == QStringLiteral("三");
    if (action == QLatin1String("mark read"))
        return c.count(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where sfcy='是'")) == 1;
    if (action == QLatin1String("reply") || action == QLatin1String("send"))
        return c.count(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main")) == 3;
    if (action == QLatin1String("password"))
        return c.w.value(QStringLiteral("hr"), QStringLiteral("select password from table_zd where rycode='10231'")) == kNewPassword;
    if (action == QLatin1String("staff"))
        return c.w.value(QStringLiteral("vek"), QStringLiteral("select zy from tbl_jxry")) == QStringLiteral("锅炉");
    if (action == QLatin1String("attendance"))
        return c.count(QStringLiteral("ServiceCenter"), QStringLiteral("select count(*) from Attendance")) == 1;
    if (action == QLatin1String("defect"))
        return c.count(QStringLiteral("ServiceCenter"), QStringLiteral("select count(*) from reportbugs")) == 1;
    // An unknown action never counts as done.
    return false;
}

} // namespace

class TstFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fault");   // "lock" or "remove"
        QTest::addColumn<QString>("role");    // the database it strikes
        QTest::addColumn<QString>("failure"); // what the box says meanwhile; empty: the action works all the same
        QTest::addColumn<QStringList>("success"); // the boxes of the same action afterwards

        // Both texts are matched with contains() against the box text, so the SQLite error only
        // needs to appear in it.
        const QString locked = QStringLiteral("database is locked");
        const QString missing = QStringLiteral("unable to open database file");
        const QStringList none;
        const QStringList sent{QStringLiteral("发送成功！")};
        // A reader is not held up by the write lock, so an empty failure means the listing must
        // still succeed and raise no box.
        QTest::newRow("list while locked") << "list" << "lock" << "vek" << QString() << none;
        QTest::newRow("mark read while locked") << "mark read" << "lock" << "vek" << locked << none;
        QTest::newRow("reply while locked") << "reply" << "lock" << "vek" << QStringLiteral("发送失败！") << sent;
        QTest::newRow("send while locked") << "send" << "lock" << "vek" << QStringLiteral("发送失败，请确认网络正常！") << sent;
        QTest::newRow("staff save while locked") << "staff" << "lock" << "vek" << locked << none;
        QTest::newRow("sign-in while the service centre is locked") << "attendance" << "lock" << "ServiceCenter"
                                                                    << QStringLiteral("您今天上午签到失败！")
                                                                    << QStringList{QStringLiteral("您今天上午签到成功！")};
        QTest::newRow("defect report while the service centre is locked") << "defect" << "lock" << "ServiceCenter"
                                                                          << QStringLiteral("报缺失败！")
                                                                          << QStringList{QStringLiteral("报缺成功！")};
        QTest::newRow("password while the directory is locked") << "password" << "lock" << "hr" << QStringLiteral("更改口令失败！")
                                                                << QStringList{QStringLiteral("更改口令成功，请牢记新口令！")};

        // With the main file gone, even the listing fails and shows the open error.
        QTest::newRow("list, main file removed") << "list" << "remove" << "vek" << missing << none;
        QTest::newRow("mark read, main file removed") << "mark read" << "remove" << "vek" << missing << none;
        QTest::newRow("send, main file removed") << "send" << "remove" << "vek" << missing << sent;
        QTest::newRow("password, directory removed") << "password" << "remove" << "hr" << missing
                                                      << QStringList{QStringLiteral("更改口令成功，请牢记新口令！")};
        QTest::newRow("sign-in, service centre removed") << "attendance" << "remove" << "ServiceCenter" << missing
                                                          << QStringList{QStringLiteral("您今天上午签到成功！")};
        QTest::newRow("defect report, service centre removed") << "defect" << "remove" << "ServiceCenter"
                                                                << QStringLiteral("报缺失败！")
                                                                << QStringList{QStringLiteral("报缺成功！")};
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, fault);
        QFETCH(QString, role);
        QFETCH(QString, failure);
        QFETCH(QStringList, success);
        Client c;
        prepare(c, action);
        // A failed QVERIFY in prepare() returns only from prepare(), so the test stops here
        // itself.
        if (QTest::currentTestFailed())
            return;
        // The snapshot is taken before the fault, for comparing after it is lifted.
        const QStringList before = c.contents();

        // Holding the fault in optionals lets their destructors lift it on any early return from a
        // failed check.
        std::optional<WriteLock> lock;
        std::optional<RemovedFile> removed;
        if (fault == QLatin1String("lock")) {
            lock.emplace(c.w.dbFile(role));
        } else {
#ifdef Q_OS_WIN
            QSKIP("Windows keeps a database file the client holds open in place: it cannot be removed");
#endif
            // The file is renamed away while the client keeps running.
            removed.emplace(c.w.dbFile(role));
        }
        QElapsedTimer clock;
        clock.start();
        StallMeter probe;
        act(c, action);
        const qint64 waited = clock.elapsed();
        // The timings are printed for every row, pass or fail.
        qInfo("%s: %lld ms under the fault, the window's longest wait %lld ms", qPrintable(action), waited, probe.longest());
        // The statements wait on the worker: the window's thread goes on answering meanwhile.
        QVERIFY2(probe.longest() < 1000, qPrintable(QString::number(probe.longest())));
        // A lock is waited out for a bounded time only; a missing file fails at once.
        QVERIFY2(waited < (fault == QLatin1String("lock") ? 8000 : 2000), qPrintable(QString::number(waited)));
        if (failure.isEmpty()) {
            QVERIFY2(c.boxes.boxes.isEmpty(), qPrintable(c.boxes.texts().join(QLatin1Char('\n'))));
            QVERIFY(done(c, action));
        } else {
            // Exactly one box must report the failure; more boxes or none fail the row.
            QCOMPARE(c.boxes.boxes.size(), 1);
            QVERIFY2(c.boxes.boxes[0].text.contains(failure), qPrintable(c.boxes.boxes[0].text));
        }

        // The fault is lifted before contents() is read, because reading needs the file back and
        // the lock gone.
        if (lock)
            lock->release();
        if (removed)
            removed->restore();
        if (!failure.isEmpty()) {
            QCOMPARE(c.contents(), before); // nothing of the failed action was stored
            // The effect must also be absent, not only the stored rows unchanged.
            QVERIFY(!done(c, action));
        }
        QVERIFY(c.m->isVisible());

        // The same action once the fault is gone.
        c.boxes.boxes.clear();
        // The same action again with the fault gone must show exactly the expected boxes and take
        // effect.
        act(c, action);
        QCOMPARE(c.boxes.texts(), success);
        QVERIFY(done(c, action));
        // No transaction may be left open on the client's connection after the failure and the
        // retry.
        QVERIFY(!c.dm->ADOConnection1.inTransaction());
    }
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    TstFaults t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_faults.moc"
