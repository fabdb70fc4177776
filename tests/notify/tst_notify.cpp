// vek_notify, the command-line sender of plant systems, against the real client: the notices it sends
// pop up at the client on a virtual X server and are listed by its browser; a department send stores a
// row for everyone and reaches everyone online; the status follows the reading; a database that fails
// stores nothing; every error is one line with its exit code.

#include "core/datagram.h"
#include "required.h"
#include "testworld.h"
#include "xserver.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUdpSocket>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

// Runs vek_notify with `args`, the subject on standard input when given. With VEK_NOTIFY_RUNNER and
// VEK_NOTIFY_PROGRAM set, another build of it runs instead (the Windows build under Wine).
Result notify(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VEKORA_CONFIG"));
    p.setProcessEnvironment(env);
    const QString runner = qEnvironmentVariable("VEK_NOTIFY_RUNNER");
    if (runner.isEmpty())
        p.start(QStringLiteral(VEK_NOTIFY), args);
    else
        p.start(runner, QStringList{qEnvironmentVariable("VEK_NOTIFY_PROGRAM")} + args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    // A Windows build ends its lines as Windows does.
    auto text = [](const QByteArray& bytes) { return QString::fromUtf8(bytes).replace(QLatin1String("\r\n"), QLatin1String("\n")); };
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, text(p.readAllStandardOutput()), text(p.readAllStandardError())};
}

// The real client's start-up with a control line (the plant simulation's station) on an X server.
class Client {
public:
    Client(TestWorld& w, const Xvfb& x, const QString& ini)
    {
        QProcessEnvironment env = clientEnvironment(w, ini, QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), x.display);
        m_p.setProcessEnvironment(env);
        m_p.setWorkingDirectory(w.dir());
        m_p.start(QStringLiteral(VEK_STATION), {});
    }
    ~Client()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(10000))
            m_p.kill();
    }
    // Sends a command; true once `expect` has appeared in the output since.
    bool command(const QString& line, const QString& expect, int ms = 20000)
    {
        m_out.clear();
        m_p.write((line + QLatin1Char('\n')).toUtf8());
        return waitFor(expect, ms);
    }
    bool waitFor(const QString& expect, int ms = 20000)
    {
        return QTest::qWaitFor([&] {
            m_out += QString::fromUtf8(m_p.readAllStandardOutput());
            return m_out.contains(expect);
        }, ms);
    }
    QString output() const { return m_out; }

private:
    QProcess m_p;
    QString m_out;
};

// What the last statusOf() got when it was not a listing: the exit code, the output and the errors.
QString g_statusFailure;

QJsonArray statusOf(const QString& ini, const QString& sender, const QString& since)
{
    const Result r = notify({QStringLiteral("status"), QStringLiteral("--from"), sender, QStringLiteral("--since"), since,
                             QStringLiteral("--json"), QStringLiteral("--config"), ini});
    QJsonParseError error;
    const QJsonDocument listing = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (r.code == 0 && listing.isArray())
        return listing.array();
    g_statusFailure = QStringLiteral("status exited %1 (%2): %3 %4").arg(r.code).arg(error.errorString(), r.out, r.err);
    return {};
}

} // namespace

class TstNotify : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A notice to a person pops up at the person's client and is listed by its browser; the row is the
    // send page's row; the status flips to read once the person double-clicks it.
    void noticeToAPersonAtTheRealClient()
    {
        Xvfb x;
        if (x.display.isEmpty())
            VEK_SKIP_UNLESS_COMPLETE("no X server could be started (Xvfb and xdotool are needed)");
        TestWorld w(true);
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(freeUdpPort()));
        Client c(w, x, ini);
        QVERIFY2(c.command(QStringLiteral("login\t10301\t1234"), QStringLiteral("main\tshown")), qPrintable(c.output()));
        QVERIFY2(c.command(QStringLiteral("nav\t通知浏览"), QStringLiteral("ok")), qPrintable(c.output()));

        // The clock that vek_notify reads, taken once. The status asks from a minute before the send:
        // the demo plant's older notices stay out.
        const QDateTime start = QDateTime::currentDateTime();
        const QString since = start.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const Result r = notify({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("10301"), QStringLiteral("--subject"),
                                 QStringLiteral("#2炉 'B' 磨煤机停运|检修"), QStringLiteral("--from"), QStringLiteral("10001"),
                                 QStringLiteral("--due"), QStringLiteral("2031-06-30"), QStringLiteral("--config"), ini});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("1 notices stored, 1 datagrams sent (0 recipients not online)\n"));
        QVERIFY2(c.waitFor(QStringLiteral("popup\t通知\t消息\t    #2炉 'B' 磨煤机停运|检修\n")), qPrintable(c.output()));

        const QList<QStringList> rows = w.rows(QStringLiteral("vek"), QStringLiteral(
            "select xt,lx,zt,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx,sfcy,length(bh),sdwcsj from tbl_main where zt like '#2炉 ''B''%'"));
        QCOMPARE(rows.size(), 1);
        // Sent at one reading of that clock, within the send's time after the start; the day is its day.
        const QDateTime sent = QDateTime::fromString(rows[0][13], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const qint64 after = start.secsTo(sent) + 1; // sdwcsj has whole seconds
        QVERIFY2(sent.isValid() && after >= 0 && after <= 120, qPrintable(rows[0][13] + QStringLiteral(" from ") + start.toString(Qt::ISODate)));
        const QString day = sent.toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(rows[0], (QStringList{"消息", "通知", "#2炉 'B' 磨煤机停运|检修", "#2炉 'B' 磨煤机停运|检修", "李明", "10001", "孙建军",
                                       "10301", day, "2031-06-30", "否", "否", "38", rows[0][13]}));

        // The browser's query lists it (unread and read alike, so that it stays once read).
        QVERIFY2(c.command(QStringLiteral("query\t0\t0"), QStringLiteral("\n")), qPrintable(c.output()));
        const QStringList listed = c.output().section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
        int row = 0;
        for (int i = 1; i < listed.size() && row == 0; ++i)
            row = listed[i].contains(QStringLiteral("#2炉 'B' 磨煤机停运|检修")) ? i : 0;
        QVERIFY2(listed.value(0) == QLatin1String("ok") && row > 0, qPrintable(c.output()));
        QJsonArray status = statusOf(ini, QStringLiteral("10001"), since);
        QVERIFY2(status.size() == 1, qPrintable(QStringLiteral("%1 notices listed; %2").arg(status.size()).arg(g_statusFailure)));
        QCOMPARE(status[0].toObject().value(QStringLiteral("recipient")).toString(), QStringLiteral("10301"));
        QCOMPARE(status[0].toObject().value(QStringLiteral("online")).toBool(), true);
        QCOMPARE(status[0].toObject().value(QStringLiteral("read")).toBool(), false);

        QVERIFY2(c.command(QStringLiteral("read\t%1").arg(row), QStringLiteral("\n")), qPrintable(c.output()));
        QVERIFY(QTest::qWaitFor([&] { return statusOf(ini, QStringLiteral("10001"), since).at(0).toObject().value(QStringLiteral("read")).toBool(); }, 10000));
        const Result table = notify({QStringLiteral("status"), QStringLiteral("--from"), QStringLiteral("10001"), QStringLiteral("--since"),
                                     since, QStringLiteral("--config"), ini});
        QCOMPARE(table.code, 0);
        QVERIFY2(table.out.endsWith(QStringLiteral("1 notices, 1 read, 0 unread\n")), qPrintable(table.out));
        QVERIFY2(table.out.contains(QStringLiteral("10301")) && table.out.contains(QStringLiteral("孙建军")), qPrintable(table.out));

        // A subject of 4,000 characters: the row keeps it whole and the browser lists it whole; the
        // datagram carries the 1,009 bytes a receiver reads after "show|通知|消息|", cut before the
        // character that would not fit whole, and the pop-up shows that much.
        const QString longSubject = QStringLiteral("ab") + QString(3998, QChar(0x6C34));
        QCOMPARE(notify({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("10301"), QStringLiteral("--subject"), longSubject,
                         QStringLiteral("--config"), ini})
                     .code,
                 0);
        QVERIFY2(c.waitFor(QStringLiteral("popup\t通知\t消息\t    ab") + QString(503, QChar(0x6C34)) + QLatin1Char('\n')), qPrintable(c.output().right(300)));
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select zt from tbl_main where zt like 'ab%'")), longSubject);
        QVERIFY2(c.command(QStringLiteral("query\t0\t0"), QStringLiteral("\n")), qPrintable(c.output()));
        const QStringList cells = c.output().section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t')).join(QStringLiteral(" | ")).split(QStringLiteral(" | "));
        QVERIFY2(cells.contains(longSubject), qPrintable(c.output().left(300)));
    }

    // A department send stores a row for each of its people in one batch and sends the datagram to
    // each one online: the client pops it up, also for the one whose workstation is named by a host
    // name (looked up by the sender), the person offline gets only the row.
    void departmentSend()
    {
        Xvfb x;
        if (x.display.isEmpty())
            VEK_SKIP_UNLESS_COMPLETE("no X server could be started (Xvfb and xdotool are needed)");
        TestWorld w(true);
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(freeUdpPort()));
        Client c(w, x, ini);
        QVERIFY2(c.command(QStringLiteral("login\t10301\t1234"), QStringLiteral("main\tshown")), qPrintable(c.output()));
        w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='localhost' where vekyhm='10302'"));

        const Result r = notify({QStringLiteral("send"), QStringLiteral("--department"), QStringLiteral("电气班"), QStringLiteral("--subject"),
                                 QStringLiteral("-"), QStringLiteral("--system"), QStringLiteral("报警网关"), QStringLiteral("--config"), ini},
                                QStringLiteral("6kV母线电压低\n").toUtf8());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("3 notices stored, 2 datagrams sent (1 recipients not online)\n"));
        const QString popup = QStringLiteral("popup\t通知\t报警网关\t    6kV母线电压低\n");
        QVERIFY2(QTest::qWaitFor([&] { return c.waitFor(QString(), 0) && c.output().count(popup) == 2; }, 30000), qPrintable(c.output()));
        QCOMPARE(w.rows(QStringLiteral("vek"), QStringLiteral("select jsrgh,jsr,xt,fsr,fsrgh,sftx from tbl_main where xt='报警网关' order by jsrgh")),
                 (QList<QStringList>{{"10301", "孙建军", "报警网关", "报警网关", "", "否"},
                                     {"10302", "马超", "报警网关", "报警网关", "", "否"},
                                     {"10303", "朱明", "报警网关", "报警网关", "", "是"}}));
    }

    // What cannot be sent is refused with one line and its code, and nothing is stored.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString s = QStringLiteral("--subject");
        QTest::newRow("no recipients") << QStringList{s, QStringLiteral("x")} << 2
                                       << QStringLiteral("name the recipients with exactly one of --to, --department and --everyone");
        QTest::newRow("two kinds of recipients")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), QStringLiteral("--everyone"), s, QStringLiteral("x")} << 2
            << QStringLiteral("name the recipients with exactly one of --to, --department and --everyone");
        QTest::newRow("no subject") << QStringList{QStringLiteral("--to"), QStringLiteral("10301")} << 2 << QStringLiteral("--subject is missing");
        QTest::newRow("a blank subject") << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), s, QStringLiteral("  ")} << 2
                                         << QStringLiteral("the subject is empty");
        QTest::newRow("a character GBK cannot carry")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), s, QStringLiteral("温度 \U0001F525")} << 2
            << QStringLiteral("主题中的字符“\U0001F525”无法在通知中传送，请删除或改写后再发送。");
        QTest::newRow("a due date that is none")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), s, QStringLiteral("x"), QStringLiteral("--due"), QStringLiteral("2031-02-30")}
            << 2 << QStringLiteral("--due must be a date written yyyy-mm-dd");
        QTest::newRow("a system with a separator")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), s, QStringLiteral("x"), QStringLiteral("--system"), QStringLiteral("a|b")}
            << 2 << QStringLiteral("--system must be a name without \"|\"");
        QTest::newRow("an unknown staff number")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301, 99999,88888"), s, QStringLiteral("x")} << 3
            << QStringLiteral("not in the address book: 99999, 88888");
        QTest::newRow("an unknown department") << QStringList{QStringLiteral("--department"), QStringLiteral("无此部门"), s, QStringLiteral("x")} << 3
                                               << QStringLiteral("no department \"无此部门\" in the address book");
        QTest::newRow("a person is no department") << QStringList{QStringLiteral("--department"), QStringLiteral("孙建军"), s, QStringLiteral("x")}
                                                   << 3 << QStringLiteral("no department \"孙建军\" in the address book");
        QTest::newRow("an unknown sender")
            << QStringList{QStringLiteral("--to"), QStringLiteral("10301"), s, QStringLiteral("x"), QStringLiteral("--from"), QStringLiteral("77777")}
            << 3 << QStringLiteral("the sender 77777 is not in the address book");
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestWorld w(true);
        const QString ini = w.writeIni();
        const Result r = notify(QStringList{QStringLiteral("send")} + args + QStringList{QStringLiteral("--config"), ini});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(QStringLiteral("vek_notify: ")) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where zt='x' or zt like '温度%'")), QStringLiteral("0"));
    }

    // A database that is gone, or held by another writer while the rows go in: nothing is stored, the
    // exit code says so, and the error is one line.
    void databaseFailureStoresNothing()
    {
        TestWorld w(true);
        const QString missing = w.writeIni(QStringLiteral("[databases]\nvek=sqlite:%1/absent/vek.sqlite\n").arg(w.dir()));
        Result r = notify({QStringLiteral("send"), QStringLiteral("--everyone"), QStringLiteral("--subject"), QStringLiteral("全厂广播"),
                           QStringLiteral("--config"), missing});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.startsWith(QStringLiteral("vek_notify: database: ")) && r.err.endsWith(QStringLiteral("; nothing stored\n")) &&
                     r.err.count(QLatin1Char('\n')) == 1,
                 qPrintable(r.err));

        const QString ini = w.writeIni();
        const QString before = w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-writer"));
            db.setDatabaseName(w.dbFile(QStringLiteral("vek")));
            QVERIFY(db.open());
            QVERIFY2(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(db.lastError().text()));
            r = notify({QStringLiteral("send"), QStringLiteral("--department"), QStringLiteral("检修部"), QStringLiteral("--subject"),
                        QStringLiteral("全厂广播"), QStringLiteral("--config"), ini});
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-writer"));
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains(QStringLiteral("database is locked")) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main")), before);
    }

    // A datagram that cannot be sent once the rows are stored: the rows stay, the exit code says so, and
    // each address that got nothing is named on standard error, one line each. An address that is no
    // unicast address stops the send there; a host name without an address is looked up while the
    // others go out, and only it gets nothing.
    void networkFailureAfterStoring_data()
    {
        QTest::addColumn<QString>("address"); // 10302's, between two of 127.0.0.1
        QTest::addColumn<QStringList>("after"); // the lines after the first one
        QTest::addColumn<int>("arrived");
        QTest::newRow("not a unicast address")
            << "0.0.0.0"
            << QStringList{"vek_notify: not sent to 127.0.0.1: the send stopped at the failure before",
                           "vek_notify: 3 notices stored; 2 of 3 datagrams not sent"}
            << 1;
        QTest::newRow("a host name without an address")
            << "no-such-host.invalid" << QStringList{"vek_notify: 3 notices stored; 1 of 3 datagrams not sent"} << 2;
    }
    void networkFailureAfterStoring()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, after);
        QFETCH(int, arrived);
        TestWorld w(true);
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress::LocalHost, freeUdpPort()));
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(inbox.localPort()));
        w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='127.0.0.1' where vekyhm='10301';"
                                                    "update tbl_dzb set zxip='%1' where vekyhm='10302';"
                                                    "update tbl_dzb set zxip='127.0.0.1' where vekyhm='10303'").arg(address));
        const Result r = notify({QStringLiteral("send"), QStringLiteral("--department"), QStringLiteral("电气班"), QStringLiteral("--subject"),
                                 QStringLiteral("交接班"), QStringLiteral("--config"), ini});
        QCOMPARE(r.code, 5);
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + after.size());
        QVERIFY2(lines[0].startsWith(QStringLiteral("vek_notify: not sent to %1: ").arg(address)), qPrintable(r.err));
        QVERIFY2(lines[0].contains(QStringLiteral("地址 ") + address), qPrintable(r.err)); // the reason names it too
        QCOMPARE(lines.mid(1), after);
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where zt='交接班'")), QStringLiteral("3"));
        QCOMPARE(receiveDatagrams(inbox, arrived).size(), arrived);
    }

    // A dry run prints the rows and datagrams a send would store and send, and does neither; a long
    // subject from standard input is kept whole in the rows, the datagram carries what a receiver reads.
    void dryRunAndLongSubject()
    {
        TestWorld w(true);
        QUdpSocket inbox;
        QVERIFY(inbox.bind(QHostAddress::LocalHost, freeUdpPort()));
        const QString ini = w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(inbox.localPort()));
        w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='127.0.0.1' where vekyhm='KPTA2'"));
        const QString subject = QString(1500, QChar(0x6C34)) + QStringLiteral("尾");
        Result r = notify({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("KPTA2"), QStringLiteral("--subject"), QStringLiteral("-"),
                           QStringLiteral("--dry-run"), QStringLiteral("--config"), ini},
                          subject.toUtf8());
        QCOMPARE(r.code, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("store\tinsert into tbl_main(bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx) values(")),
                 qPrintable(lines[0]));
        QVERIFY(lines[0].contains(QStringLiteral("'#2机组甲值',") + QStringLiteral(" 'KPTA2',")));
        QVERIFY(lines[1].startsWith(QStringLiteral("datagram\t127.0.0.1:%1\tshow|通知|消息|").arg(inbox.localPort())));
        QCOMPARE(lines[2], QStringLiteral("dry run: 1 rows, 1 datagrams; nothing stored or sent"));
        // Everyone: a row for each person of the address book with a login name, once.
        const QString people = w.value(QStringLiteral("vek"), QStringLiteral(
            "select count(distinct vekyhm) from tbl_dzb where code like '20%' and vekyhm is not null and vekyhm<>''"));
        QVERIFY(people.toInt() > 5);
        const Result everyone = notify({QStringLiteral("send"), QStringLiteral("--everyone"), QStringLiteral("--subject"), QStringLiteral("全厂广播"),
                                        QStringLiteral("--dry-run"), QStringLiteral("--config"), ini});
        QCOMPARE(everyone.code, 0);
        QVERIFY2(everyone.out.endsWith(QStringLiteral("dry run: %1 rows, 1 datagrams; nothing stored or sent\n").arg(people)), qPrintable(everyone.out));
        QCOMPARE(everyone.out.count(QStringLiteral("store\t")), people.toInt());
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main where fsr='消息'")), QStringLiteral("0"));
        QVERIFY(!inbox.waitForReadyRead(300));

        r = notify({QStringLiteral("send"), QStringLiteral("--to"), QStringLiteral("KPTA2"), QStringLiteral("--subject"), QStringLiteral("-"),
                    QStringLiteral("--config"), ini},
                   subject.toUtf8());
        QCOMPARE(r.code, 0);
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select zt from tbl_main where jsrgh='KPTA2' and fsr='消息'")), subject);
        const QList<QByteArray> got = receiveDatagrams(inbox, 1);
        QCOMPARE(got.size(), 1);
        QVERIFY(got[0].size() <= vek::notices::kTextLimit);
        QCOMPARE(got[0], vek::notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), subject));
    }

    // The help names every exit code; a command that is none is refused.
    void helpAndUnknownCommand()
    {
        Result r = notify({QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        for (const char* code : {"  0  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  "})
            QVERIFY2(r.out.contains(QString::fromLatin1(code)), code);
        QCOMPARE(notify({QStringLiteral("send"), QStringLiteral("--help")}).out, r.out);
        QCOMPARE(notify({QStringLiteral("status"), QStringLiteral("-h")}).out, r.out);
        r = notify({QStringLiteral("sned")});
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err, QStringLiteral("vek_notify: unknown command \"sned\": send or status (see --help)\n"));
    }
};

QTEST_GUILESS_MAIN(TstNotify)
#include "tst_notify.moc"
