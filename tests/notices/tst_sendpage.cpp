// The send page: the address-book tree and its files, choosing recipients, and "发 送": one batch of
// notice rows, the datagrams to the online recipients afterwards, and the failure paths.

#include "core/U_datamodule.h"
#include "notices/U_fstz.h"
#include "core/datagram.h"
#include "platform/system.h"
#include "plantrows.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QLabel>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>

using namespace vek;

namespace {

// A plant: department 20 厂部 with 2001 运行部 (team 200101 with three people, one offline and one
// without a login name) and 2002 检修部 (one person); zxip 127.0.0.1 receives on the test's socket.
struct Page {
    TestWorld w;
    MessageRecorder boxes;
    WorkstationClock clock{w, QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59))};
    QUdpSocket inbox;
    std::unique_ptr<TDataModule1> dm;
    std::unique_ptr<Tfstz> page;

    Page()
    {
        inbox.bind(QHostAddress::LocalHost, 0);
        writeAddressBook(w);
        Settings s = w.settings();
        s.port = inbox.localPort();
        dm = std::make_unique<TDataModule1>(s, w.workstation());
        dm->cur_user.cur_xm = QStringLiteral("赵六");
        dm->cur_user.cur_yhm = QStringLiteral("10001");
        page = std::make_unique<Tfstz>(*dm);
        page->show();
        settle();
    }
    // Waits until the page's work on the data module's worker (the tree, a look-up) has ended.
    void settle() const { QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && dm->worker().pending() == 0, 60000); }
    ~Page()
    {
        page.reset();
        w.workstation()->setGuidSource({});
    }
    QTreeWidgetItem* node(const QString& text) const
    {
        const auto found = childOf<QTreeWidget>(page, "TreeView1")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    void choose(const QString& text)
    {
        QTreeWidgetItem* n = node(text);
        QVERIFY2(n, qPrintable(text));
        childOf<QTreeWidget>(page, "TreeView1")->setCurrentItem(n);
        page->Button1Click();
    }
    QList<QStringList> rows() const
    {
        return w.rows(QStringLiteral("vek"), QStringLiteral("select jsr,jsrgh,zt,nr,fsr,fsrgh,xt,lx,sftx,sfcy,jsrq from tbl_main order by jsrgh, rowid"));
    }
    QList<QByteArray> received(int expected) { return receiveDatagrams(inbox, expected); }
    // A widget of the page by its object name.
    template <class T>
    T* the(const char* name) const
    {
        return childOf<T>(page, name);
    }
    // "发 送" and what follows it until the result is shown: the datagrams go out from the event loop.
    void send()
    {
        page->Button3Click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSending(), 60000);
    }
};

QStringList readGbk(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = notices::fromGbk(f.readAll()).split(QStringLiteral("\r\n"));
    return lines;
}

} // namespace

class TstSendPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void indentation()
    {
        QCOMPARE(Tfstz::indentOf(QStringLiteral("2")), 0);
        QCOMPARE(Tfstz::indentOf(QStringLiteral("20")), 0);
        QCOMPARE(Tfstz::indentOf(QStringLiteral("200")), 1);    // 1.5 rounds to 2
        QCOMPARE(Tfstz::indentOf(QStringLiteral("2001")), 1);
        QCOMPARE(Tfstz::indentOf(QStringLiteral("20010")), 1);  // 2.5 rounds to 2
        QCOMPARE(Tfstz::indentOf(QStringLiteral("200101")), 2);
        QCOMPARE(Tfstz::indentOf(QStringLiteral("2001010")), 3); // 3.5 rounds to 4
        QCOMPARE(Tfstz::indentOf(QStringLiteral("20010101")), 3);
    }

    void keys()
    {
        QCOMPARE(Tfstz::makeKey(QStringLiteral("张三"), QStringLiteral("10231"), QStringLiteral("20010101")),
                 QStringLiteral("张三#10231@20010101"));
    }

    // Shift accounts are named "#<unit>…", and a name may hold "@" too: the rows carry the
    // recipient's own login name and code whatever the name, while the key's text stays as it is.
    void namesWithHashAndAt()
    {
        Page p;
        p.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('200102','#2机组甲值','KPTA2','127.0.0.1');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('200103','值长@二#班','KP@2#','');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('2003','#3机组',null,'');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('200301','#3机组甲值','KPTA3','')"));
        p.page->RzButton1Click();
        p.settle();
        QCOMPARE(readGbk(QStringLiteral("tmp2")).value(6), QStringLiteral("  #2机组甲值#KPTA2@200102"));
        p.choose(QStringLiteral("#2机组甲值 在线"));
        p.choose(QStringLiteral("值长@二#班"));
        p.choose(QStringLiteral("#3机组")); // a department whose name starts with "#"
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(0)->text(), QStringLiteral("#2机组甲值#KPTA2@200102"));
        // The chosen list is narrow: each entry carries its whole text as its tooltip.
        QCOMPARE(p.the<QListWidget>("ListBox1")->item(0)->toolTip(), QStringLiteral("#2机组甲值 在线"));
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select jsr,jsrgh,sftx from tbl_main order by rowid")),
                 (QList<QStringList>{{"#2机组甲值", "KPTA2", "否"}, {"值长@二#班", "KP@2#", "是"}, {"#3机组甲值", "KPTA3", "是"}}));
        QCOMPARE(p.received(1).size(), 1);
    }

    // A department without anyone in it: nothing is stored, and the user is not told of a success.
    void emptyDepartment()
    {
        Page p;
        p.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('2005','筹建处',null,'')"));
        p.page->RzButton1Click();
        p.settle();
        p.choose(QStringLiteral("筹建处"));
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("所选部门中没有人员，未发送通知！")});
        QCOMPARE(p.w.value(QStringLiteral("vek"), QStringLiteral("select count(*) from tbl_main")), QStringLiteral("0"));
    }

    // The band across the top, 41 high, with "刷新列表" at left 28, top 16.
    void refreshButtonPlace()
    {
        Page p;
        QPushButton* refresh = p.the<QPushButton>("RzButton1");
        QCOMPARE(refresh->text(), QStringLiteral("刷新列表"));
        QCOMPARE(refresh->pos(), QPoint(28, 16));
        QCOMPARE(refresh->parentWidget()->height(), 41);
        QVERIFY(refresh->geometry().bottom() < 41); // whole inside the band
    }

    void treeAndFiles()
    {
        Page p;
        QCOMPARE(readGbk(QStringLiteral("tmp")),
                 (QStringList{"厂部", " 运行部", "  集控一值", "   张三 在线", "   李四", "   临时工 在线", " 检修部",
                              "  电气班", "   王五 在线", ""}));
        QCOMPARE(readGbk(QStringLiteral("tmp2")).value(3), QStringLiteral("   张三#10231@20010101"));
        QCOMPARE(readGbk(QStringLiteral("tmp2")).value(1), QStringLiteral(" 运行部#@2001"));
        QCOMPARE(p.the<QTreeWidget>("TreeView1")->topLevelItemCount(), 1);
        QTreeWidgetItem* run = p.node(QStringLiteral("运行部"));
        QCOMPARE(run->parent()->text(0), QStringLiteral("厂部"));
        QCOMPARE(p.node(QStringLiteral("张三 在线"))->parent()->text(0), QStringLiteral("集控一值"));
        // A lower level climbs back to the sibling of the nearest ancestor of that level.
        QCOMPARE(p.node(QStringLiteral("检修部"))->parent(), run->parent());
        QCOMPARE(p.node(QStringLiteral("王五 在线"))->parent()->text(0), QStringLiteral("电气班"));
        QVERIFY(!run->isExpanded());
        QCOMPARE(p.the<QDateEdit>("DateTimePicker1")->date(), p.clock.now().date());
    }

    // Rows whose department has no row (team 200101 of 运行部; department 2003 above team 化验班) are
    // listed under a node that stands for the missing department, where it would be, and are named
    // once, not at every load; everyone else stays where the codes put them. Choosing such a node, or
    // a row under it, reaches its own people only.
    void missingDepartment()
    {
        Page p;
        p.w.sql(QStringLiteral("vek"), QStringLiteral(
            "delete from tbl_dzb where code='200101';"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('200301','化验班',null,'');"
            "insert into tbl_dzb(code,name,vekyhm,zxip) values('20030101','孙八','10401','')"));
        p.page->RzButton1Click();
        p.settle();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral(
                     "通讯录有误：“张三”、“李四”、“临时工”、“化验班”的上级部门不在通讯录中，已列在“部门缺失”之下。")});
        const QString team = QStringLiteral("部门缺失（编码200101）");
        const QString department = QStringLiteral("部门缺失（编码2003）");
        QCOMPARE(p.node(team)->parent()->text(0), QStringLiteral("运行部"));
        QCOMPARE(p.node(QStringLiteral("张三 在线"))->parent()->text(0), team);
        QCOMPARE(p.node(QStringLiteral("李四"))->parent()->text(0), team);
        QCOMPARE(p.node(department)->parent()->text(0), QStringLiteral("厂部"));
        QCOMPARE(p.node(QStringLiteral("化验班"))->parent()->text(0), department);
        QCOMPARE(p.node(QStringLiteral("孙八"))->parent()->text(0), QStringLiteral("化验班"));
        QCOMPARE(p.node(QStringLiteral("检修部"))->parent()->text(0), QStringLiteral("厂部"));
        QCOMPARE(p.node(QStringLiteral("电气班"))->childCount(), 1);
        QCOMPARE(p.node(QStringLiteral("王五 在线"))->parent()->text(0), QStringLiteral("电气班"));
        // The files hold the rows only.
        QCOMPARE(readGbk(QStringLiteral("tmp")),
                 (QStringList{"厂部", " 运行部", "   张三 在线", "   李四", "   临时工 在线", " 检修部", "  电气班", "   王五 在线",
                              "  化验班", "   孙八", ""}));
        p.page->RzButton1Click();
        p.settle();
        Tfstz again(*p.dm);
        again.show();
        QCOMPARE(p.boxes.boxes.size(), 1);

        // The node of the missing team reaches its people; a row under a missing department, its own.
        p.choose(team);
        p.choose(QStringLiteral("孙八"));
        QCOMPARE(p.the<QListWidget>("ListBox1")->item(0)->text(), team);
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(0)->text(), team + QStringLiteral("#@200101"));
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(1)->text(), QStringLiteral("孙八#10401@20030101"));
        p.send();
        QCOMPARE(p.boxes.texts().last(), QStringLiteral("发送成功！"));
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select jsr,jsrgh from tbl_main order by rowid")),
                 (QList<QStringList>{{"张三", "10231"}, {"李四", "10232"}, {"孙八", "10401"}}));

        // The missing department's node, and the team under it, reach 孙八 alone.
        for (const QString& text : {department, QStringLiteral("化验班")}) {
            Page q;
            q.w.sql(QStringLiteral("vek"), QStringLiteral(
                "insert into tbl_dzb(code,name,vekyhm,zxip) values('200301','化验班',null,'');"
                "insert into tbl_dzb(code,name,vekyhm,zxip) values('20030101','孙八','10401','')"));
            q.page->RzButton1Click();
            q.settle();
            q.choose(text);
            q.send();
            QCOMPARE(q.boxes.texts().last(), QStringLiteral("发送成功！"));
            QCOMPARE(q.w.rows(QStringLiteral("vek"), QStringLiteral("select jsrgh from tbl_main")), (QList<QStringList>{{"10401"}}));
        }
    }

    // A missing department whose people have no login name: nothing is stored, no success is claimed.
    void missingDepartmentOfNobody()
    {
        Page p;
        p.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_dzb(code,name,vekyhm,zxip) values('20040101','临时工乙','','')"));
        p.page->RzButton1Click();
        p.settle();
        p.boxes.boxes.clear();
        p.choose(QStringLiteral("部门缺失（编码2004）"));
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("所选部门中没有人员，未发送通知！")});
        QCOMPARE(p.rows().size(), 0);
    }

    void chooseAndRemove()
    {
        Page p;
        p.page->Button1Click(); // nothing selected: nothing happens
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 0);
        p.choose(QStringLiteral("张三 在线"));
        p.choose(QStringLiteral("运行部"));
        p.choose(QStringLiteral("张三 在线"));
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 3);
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(1)->text(), QStringLiteral("运行部#@2001"));
        p.the<QListWidget>("ListBox1")->setCurrentRow(2);
        p.page->Button2Click();
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 2);
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(1)->text(), QStringLiteral("运行部#@2001"));
        // A reload resets the date and keeps the chosen list.
        p.the<QDateEdit>("DateTimePicker1")->setDate(QDate(2027, 1, 5));
        p.clock.set(p.clock.now().addSecs(1)); // a reload after midnight takes the new day
        p.page->RzButton1Click();
        p.settle();
        QCOMPARE(p.the<QListWidget>("ListBox2")->count(), 2);
        QCOMPARE(p.the<QDateEdit>("DateTimePicker1")->date(), p.clock.now().date());
    }

    void sendToPersonAndDepartment()
    {
        Page p;
        p.choose(QStringLiteral("张三 在线"));
        p.choose(QStringLiteral("运行部"));
        p.choose(QStringLiteral("检修部"));
        p.the<QDateEdit>("DateTimePicker1")->setDate(QDate(2027, 1, 5));
        p.the<QLineEdit>("edt_zt")->setText(QStringLiteral("it's 100% 检修\r\n通知"));
        StatementTrace trace(p.w);
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        const QString subject = QStringLiteral("it's 100% 检修\r\n通知");
        const QString d = QStringLiteral("2027-01-05");
        QCOMPARE(p.rows(), (QList<QStringList>{
                               {"张三", "10231", subject, subject, "赵六", "10001", "消息", "通知", "否", "否", d},
                               {"张三", "10231", subject, subject, "赵六", "10001", "消息", "通知", "否", "否", d},
                               {"李四", "10232", subject, subject, "赵六", "10001", "消息", "通知", "是", "否", d},
                               {"王五", "10301", subject, subject, "赵六", "10001", "消息", "通知", "否", "否", d}}));
        // Sent at the workstation's time, as it stood when 发 送 was pressed.
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select distinct sdwcsj,fsrq from tbl_main")),
                 (QList<QStringList>{{p.clock.stamp(), p.clock.day()}}));
        // One batch between begin tran and commit tran.
        const QString batch = trace.texts(QStringLiteral("ADOConnection1")).last();
        QVERIFY(batch.startsWith(QStringLiteral("begin tran\r\ninsert into tbl_main(bh,xt,lx,zt,sdwcsj,nr,fsr,fsrgh,jsr,jsrgh,fsrq,jsrq,sftx) values(\r\n'{")));
        QVERIFY(batch.endsWith(QStringLiteral("\r\n'否');\r\ncommit tran")));
        QVERIFY(batch.contains(QStringLiteral("'it''s 100% 检修\r\n通知',")));
        // Datagrams go to the non-blank addresses only: 张三 twice (as a person and in his department).
        const QList<QByteArray> got = p.received(2);
        QCOMPARE(got, (QList<QByteArray>{notices::showDatagram("通知", "消息", subject), notices::showDatagram("通知", "消息", subject)}));
        // The page keeps its list, subject and date.
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 3);
        QCOMPARE(p.the<QLineEdit>("edt_zt")->text(), subject);
    }

    // Workstations on their own loopback addresses: each gets its datagrams, in the order of the
    // chosen list; an empty subject sends the bare fields.
    void datagramsToEachWorkstation()
    {
        Page p;
        QUdpSocket ws2, ws3;
        QVERIFY(ws2.bind(QHostAddress(QStringLiteral("127.0.0.2")), p.inbox.localPort()));
        QVERIFY(ws3.bind(QHostAddress(QStringLiteral("127.0.0.3")), p.inbox.localPort()));
        p.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='127.0.0.2' where vekyhm='10232';"
                                                      "update tbl_dzb set zxip='127.0.0.3' where vekyhm='10301'"));
        p.page->RzButton1Click();
        p.settle();
        p.choose(QStringLiteral("王五 在线"));
        p.choose(QStringLiteral("李四 在线"));
        p.choose(QStringLiteral("王五 在线"));
        p.the<QLineEdit>("edt_zt")->clear();
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        const QByteArray bare("show|\xcd\xa8\xd6\xaa|\xcf\xfb\xcf\xa2|");
        QCOMPARE(receiveDatagrams(ws3, 2), (QList<QByteArray>{bare, bare}));
        QCOMPARE(receiveDatagrams(ws2, 1), QList<QByteArray>{bare});
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select jsrgh, zt, nr, sftx from tbl_main order by rowid")),
                 (QList<QStringList>{{"10301", "", "", "否"}, {"10232", "", "", "否"}, {"10301", "", "", "否"}}));
    }

    void fileBytes()
    {
        Page p;
        QFile f(QStringLiteral("tmp"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 厂部 and 运行部 in GBK, each line ended by CR LF; the last line ends with 在线.
        QVERIFY(bytes.startsWith(QByteArray("\xb3\xa7\xb2\xbf\r\n \xd4\xcb\xd0\xd0\xb2\xbf\r\n")));
        QVERIFY(bytes.endsWith(QByteArray("\xd4\xda\xcf\xdf\r\n")));
    }

    // A department whose people have no login name any more reaches nobody: no success is claimed.
    void departmentOfNobodyReportsNoSuccess()
    {
        Page p;
        p.choose(QStringLiteral("集控一值"));
        p.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set vekyhm='' where code like '200101%'"));
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("所选部门中没有人员，未发送通知！")});
        QCOMPARE(p.rows().size(), 0);
        QCOMPARE(p.received(0).size(), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("xm");
        QTest::addColumn<QString>("message");
        QTest::newRow("no recipient") << false << "赵六" << "没有目标发送人，请选择！";
        QTest::newRow("no display name") << true << "" << "不能以部门的权限发送通知！";
    }
    void refusals()
    {
        QFETCH(bool, choose);
        QFETCH(QString, xm);
        QFETCH(QString, message);
        Page p;
        if (choose)
            p.choose(QStringLiteral("李四"));
        p.dm->cur_user.cur_xm = xm;
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{message});
        QCOMPARE(p.rows().size(), 0);
    }

    // The batch fails half-way: the roll back leaves no row of this send, no datagram goes out.
    void failedBatchLeavesNothing()
    {
        Page p;
        p.choose(QStringLiteral("张三 在线"));
        p.choose(QStringLiteral("李四"));
        int n = 0;
        p.w.workstation()->setGuidSource([&n] { return n++ == 0 ? QStringLiteral("{SAME}") : QStringLiteral("{SAME}"); });
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送失败，请确认网络正常！")});
        QCOMPARE(p.rows().size(), 0);
        QVERIFY(!p.dm->ADOConnection1.inTransaction());
        QCOMPARE(p.received(0).size(), 0);
        // The next send works.
        p.w.workstation()->setGuidSource({});
        p.boxes.boxes.clear();
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.rows().size(), 2);
    }

    void guidFailures()
    {
        Page p;
        p.choose(QStringLiteral("运行部"));  // a department: the rest of it is skipped
        p.choose(QStringLiteral("王五 在线"));
        int n = 0;
        p.w.workstation()->setGuidSource([&n] { return ++n == 2 ? QString() : QStringLiteral("{G%1}").arg(n); });
        p.send();
        QCOMPARE(p.boxes.texts(), (QStringList{QStringLiteral("创建GUID失败，请重试！"), QStringLiteral("发送成功！")}));
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select jsrgh from tbl_main order by jsrgh")),
                 (QList<QStringList>{{"10231"}, {"10301"}}));

        // A person whose GUID fails abandons the whole send.
        Page q;
        q.choose(QStringLiteral("李四"));
        q.choose(QStringLiteral("王五 在线"));
        int m = 0;
        q.w.workstation()->setGuidSource([&m] { return ++m == 2 ? QString() : QStringLiteral("{H%1}").arg(m); });
        q.send();
        QCOMPARE(q.boxes.texts(), QStringList{QStringLiteral("创建GUID失败，请重试！")});
        QCOMPARE(q.rows().size(), 0);
    }

    // The rows are stored off the user-interface thread; the datagrams follow from the event loop with
    // the pause between them, the buttons wait for the result and a line counts the progress.
    void sendRunsOnTheEventLoop()
    {
        Page p;
        for (int i = 0; i < 5; ++i)
            p.choose(QStringLiteral("张三 在线"));
        p.the<QLineEdit>("edt_zt")->setText(QStringLiteral("五次"));
        QSignalSpy ended(p.page.get(), &Tfstz::sendEnded);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(0);
        QElapsedTimer clock;
        clock.start();
        p.page->Button3Click();
        QVERIFY(p.page->isSending());
        QVERIFY(p.boxes.boxes.isEmpty());
        for (QPushButton* b : {p.the<QPushButton>("RzButton1"), p.the<QPushButton>("Button1"), p.the<QPushButton>("Button2"), p.the<QPushButton>("Button3")})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        // The recipients are looked up first; then the line counts the rows stored.
        QVERIFY(QTest::qWaitFor([&] { return p.the<QLabel>("lbl_progress")->isVisible(); }, 10000));
        QVERIFY2(p.the<QLabel>("lbl_progress")->text().contains(QStringLiteral("通知：")), qPrintable(p.the<QLabel>("lbl_progress")->text()));
        QVERIFY(QTest::qWaitFor([&] { return p.the<QLabel>("lbl_progress")->text().startsWith(QStringLiteral("正在发送通知：")); }, 10000));
        QCOMPARE(p.rows().size(), 5);
        // A second "发 送" while the first runs does nothing, by mouse or by its handler.
        QTest::mouseClick(p.the<QPushButton>("Button3"), Qt::LeftButton);
        p.page->Button3Click();
        QVERIFY(ended.wait(10000));
        QVERIFY2(clock.elapsed() >= 5 * Tfstz::kPauseMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // the event loop ran during the send
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.received(5), QList<QByteArray>(5, notices::showDatagram("通知", "消息", "五次")));
        QCOMPARE(p.rows().size(), 5);
        for (QPushButton* b : {p.the<QPushButton>("RzButton1"), p.the<QPushButton>("Button1"), p.the<QPushButton>("Button2"), p.the<QPushButton>("Button3")})
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        QVERIFY(!p.the<QLabel>("lbl_progress")->isVisible());
    }

    // More rows than one turn of the event loop stores: the slices together are the one batch of the
    // send, and a failure in the last slice leaves none of the rows behind.
    void rowsStoredInSlicesOfOneTransaction()
    {
        const int n = 2 * Tfstz::kRowsPerSlice + 3;
        Page p;
        for (int i = 0; i < n; ++i)
            p.choose(QStringLiteral("李四"));
        StatementTrace trace(p.w);
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.rows().size(), n);
        QStringList slices = trace.texts(QStringLiteral("ADOConnection1"));
        slices.removeIf([](const QString& t) { return !t.contains(QStringLiteral("tran")) && !t.startsWith(QStringLiteral("insert")); });
        QCOMPARE(slices.size(), 3);
        const QString batch = slices.join(QStringLiteral("\r\n"));
        QVERIFY(batch.startsWith(QStringLiteral("begin tran\r\ninsert into tbl_main(")));
        QVERIFY(batch.endsWith(QStringLiteral("'是');\r\ncommit tran")));
        QCOMPARE(batch.count(QStringLiteral("begin tran")), 1);
        QCOMPARE(batch.count(QStringLiteral("commit tran")), 1);
        QCOMPARE(batch.count(QStringLiteral("insert into tbl_main(")), n);

        // The last row repeats the first one's key: the transaction fails at its end.
        Page q;
        for (int i = 0; i < n; ++i)
            q.choose(QStringLiteral("李四"));
        int made = 0;
        q.w.workstation()->setGuidSource([&made, n] { return ++made == n ? QStringLiteral("{G1}") : QStringLiteral("{G%1}").arg(made); });
        q.send();
        QCOMPARE(q.boxes.texts(), QStringList{QStringLiteral("发送失败，请确认网络正常！")});
        QCOMPARE(q.rows().size(), 0);
        QVERIFY(!q.dm->ADOConnection1.inTransaction());
        QVERIFY(q.the<QPushButton>("Button3")->isEnabled());
    }

    // The page closed during a send, while storing or while sending: the send runs on to its result,
    // which is still shown, with every row stored and every datagram sent.
    void pageGoneDuringTheSend_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("storing") << QStringLiteral("正在保存通知：");
        QTest::newRow("sending") << QStringLiteral("正在发送通知：");
    }
    void pageGoneDuringTheSend()
    {
        QFETCH(QString, phase);
        Page p;
        const int n = 4 * Tfstz::kRowsPerSlice;
        for (int i = 0; i < n; ++i)
            p.choose(QStringLiteral("张三 在线"));
        p.page->Button3Click();
        QVERIFY(p.page->isSending());
        QVERIFY(QTest::qWaitFor([&] { return p.the<QLabel>("lbl_progress")->text().startsWith(phase); }, 10000));
        p.page.reset();
        QVERIFY(!p.dm->ADOConnection1.inTransaction());
        QVERIFY(QTest::qWaitFor([&] { return !p.boxes.boxes.isEmpty(); }, 20000));
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.rows().size(), n);
        QCOMPARE(p.received(n).size(), n);
    }

    // An address that gets nothing half-way: the rows stay, the failure is reported and the page is
    // usable again. One that is no unicast address ends the send there (the datagrams before it have
    // gone); a host name without an address is found out after its lookup, while the others go out.
    void unresolvableAddressEndsTheSend_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("arrived");
        QTest::newRow("not a unicast address") << "0.0.0.0" << 1;
        QTest::newRow("a host name without an address") << "ws-gone.invalid" << 2;
    }
    void unresolvableAddressEndsTheSend()
    {
        QFETCH(QString, address);
        QFETCH(int, arrived);
        Page p;
        p.w.sql(QStringLiteral("vek"), QStringLiteral("update tbl_dzb set zxip='%1' where vekyhm='10232'").arg(address));
        p.choose(QStringLiteral("张三 在线"));
        p.choose(QStringLiteral("李四"));
        p.choose(QStringLiteral("张三 在线"));
        QSignalSpy ended(p.page.get(), &Tfstz::sendEnded);
        p.send();
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送失败，请确认网络正常！")});
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(p.rows().size(), 3);
        QCOMPARE(p.received(arrived).size(), arrived);
        QVERIFY(p.the<QPushButton>("Button3")->isEnabled());
        QVERIFY(!p.the<QLabel>("lbl_progress")->isVisible());
    }

    // The rows keep the whole subject; the datagram carries what the receivers read of it, the first
    // 1024 bytes in GBK, cut before a character that would not fit whole. Only a character that GBK
    // cannot carry is refused, before anything is stored.
    void subjectLimits_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("shown");   // what the receiver's pop-up shows behind its blanks
        QTest::addColumn<QString>("message"); // empty: sent
        const int room = 1024 - int(QByteArray("show|\xcd\xa8\xd6\xaa|\xcf\xfb\xcf\xa2|").size());
        QCOMPARE(room, 1009);
        const QString han(QChar(0x68C0));
        QTest::newRow("1009 bytes of ASCII") << QString(1009, QLatin1Char('a')) << QString(1009, QLatin1Char('a')) << QString();
        QTest::newRow("504 Han and 1 ASCII") << han.repeated(504) + QLatin1Char('a') << han.repeated(504) + QLatin1Char('a') << QString();
        QTest::newRow("1010 bytes of ASCII") << QString(1010, QLatin1Char('a')) << QString(1009, QLatin1Char('a')) << QString();
        QTest::newRow("a cut inside a Han character")
            << QStringLiteral("ab") + han.repeated(600) << QStringLiteral("ab") + han.repeated(503) << QString();
        QTest::newRow("4,000 characters") << han.repeated(4000) << han.repeated(504) << QString();
        QTest::newRow("a pasted 40,000 characters") << QString(40000, QLatin1Char('x')) << QString(1009, QLatin1Char('x')) << QString();
        QTest::newRow("a character GBK cannot carry")
            << QStringLiteral("检修 \U0001F525 今晚") << QString()
            << QStringLiteral("主题中的字符“\U0001F525”无法在通知中传送，请删除或改写后再发送。");
        QTest::newRow("Korean") << QStringLiteral("안녕") << QString() << QStringLiteral("主题中的字符“안”无法在通知中传送，请删除或改写后再发送。");
    }
    void subjectLimits()
    {
        QFETCH(QString, subject);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Page p;
        p.choose(QStringLiteral("张三 在线"));
        p.the<QLineEdit>("edt_zt")->setFocus();
        // Typed or pasted, the box keeps the whole text.
        p.the<QLineEdit>("edt_zt")->clear();
        p.the<QLineEdit>("edt_zt")->insert(subject);
        QCOMPARE(p.the<QLineEdit>("edt_zt")->text(), subject);
        p.send();
        if (message.isEmpty()) {
            QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
            QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select zt,nr from tbl_main")), (QList<QStringList>{{subject, subject}}));
            const QList<QByteArray> got = p.received(1);
            QCOMPARE(got.size(), 1);
            QVERIFY(got.first().size() <= notices::kTextLimit);
            QCOMPARE(notices::fromGbk(got.first()), QStringLiteral("show|通知|消息|") + shown); // no half character at the end
            const auto popup = notices::parseShow(notices::fromGbk(got.first(), notices::kTextLimit));
            QVERIFY(popup);
            QCOMPARE(popup->body, QStringLiteral("    ") + shown);
        } else {
            QCOMPARE(p.boxes.texts(), QStringList{message});
            QCOMPARE(p.rows().size(), 0);
            QCOMPARE(p.received(0).size(), 0);
            QCOMPARE(p.the<QLineEdit>("edt_zt")->text(), subject); // nothing of it lost
            QVERIFY(p.the<QPushButton>("Button3")->isEnabled());
        }
    }

    void enterChain()
    {
        Page p;
        QApplication::setActiveWindow(p.page.get());
        QVERIFY(QTest::qWaitForWindowActive(p.page.get()));
        p.the<QDateEdit>("DateTimePicker1")->setFocus();
        QTest::keyClick(p.the<QDateEdit>("DateTimePicker1"), Qt::Key_Return);
        QVERIFY(p.the<QLineEdit>("edt_zt")->hasFocus());
        QTest::keyClick(p.the<QLineEdit>("edt_zt"), Qt::Key_Return);
        QVERIFY(p.the<QPushButton>("Button3")->hasFocus());
        QVERIFY(p.boxes.boxes.isEmpty()); // Enter does not send
    }

    // Choose, then date, Enter, subject, Enter, Enter: the second Enter, on "发 送", sends.
    void keyboardSend()
    {
        Page p;
        QApplication::setActiveWindow(p.page.get());
        QVERIFY(QTest::qWaitForWindowActive(p.page.get()));
        p.choose(QStringLiteral("张三 在线"));
        QSignalSpy ended(p.page.get(), &Tfstz::sendEnded);
        p.the<QDateEdit>("DateTimePicker1")->setFocus();
        typeText(QApplication::focusWidget(), QStringLiteral("\n"));
        typeText(QApplication::focusWidget(), QStringLiteral("今晚检修\n"));
        QCOMPARE(QApplication::focusWidget(), p.the<QPushButton>("Button3"));
        QVERIFY(p.boxes.boxes.isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(ended.size() == 1 || ended.wait(10000));
        QCOMPARE(p.boxes.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(p.w.rows(QStringLiteral("vek"), QStringLiteral("select jsrgh, zt from tbl_main")),
                 (QList<QStringList>{{"10231", "今晚检修"}}));
        QCOMPARE(p.received(1), QList<QByteArray>{notices::showDatagram("通知", "消息", "今晚检修")});
        // The focus is back on "发 送" once the send has ended.
        QCOMPARE(QApplication::focusWidget(), p.the<QPushButton>("Button3"));
        // ">>" and "<<" by Enter too.
        p.the<QTreeWidget>("TreeView1")->setCurrentItem(p.node(QStringLiteral("李四")));
        p.the<QPushButton>("Button1")->setFocus();
        QTest::keyClick(p.the<QPushButton>("Button1"), Qt::Key_Return);
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 2);
        p.the<QListWidget>("ListBox1")->setCurrentRow(0);
        p.the<QPushButton>("Button2")->setFocus();
        QTest::keyClick(p.the<QPushButton>("Button2"), Qt::Key_Return);
        QCOMPARE(p.the<QListWidget>("ListBox1")->count(), 1);
        QCOMPARE(p.the<QListWidget>("ListBox2")->item(0)->text(), QStringLiteral("李四#10232@20010102"));
    }
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    TstSendPage t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_sendpage.moc"
