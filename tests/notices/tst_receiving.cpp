// Receiving notices in the main window: datagrams from the network become pop-ups above the taskbar,
// in arrival order, with the sound and the tray's flashing; closing a pop-up stops the flashing, shows
// the main window and frees the pop-up.

#include "core/U_datamodule.h"
#include "U_main.h"
#include "defects/U_jxbxq.h"
#include "notices/U_tctz.h"
#include "core/datagram.h"
#include "platform/windowtitle.h"
#include "loggedinclient.h"
#include "vekapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QRandomGenerator>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#ifndef Q_OS_WIN
#include <QSoundEffect>

#include <sys/stat.h>
#endif

using namespace vek;

namespace {

struct Client : LoggedInClient {
    explicit Client(int catchUpSeconds = 0)
        : LoggedInClient({.settings = [catchUpSeconds](Settings& s) { s.catchUpSeconds = catchUpSeconds; },
                          .user = loginName(QStringLiteral("10231"))})
    {
    }
    void send(const QByteArray& bytes) const
    {
        QUdpSocket s;
        s.writeDatagram(bytes, QHostAddress::LocalHost, port());
    }
    static QList<Ttctz*> popups()
    {
        QList<Ttctz*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<Ttctz*>(w); p && p->isVisible())
                out << p;
        return out;
    }
};

} // namespace

class TstReceiving : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With the catch-up on, a notice whose datagram never came pops up at the next reading as its
    // datagram would have; what waited at the login and a notice whose datagram came do not; none pops
    // up twice. Off, nothing is read.
    void catchUpPopsUpWhatNoDatagramBrought()
    {
        Client c(1);
        const QString today = c.dm->workstation().today().toString(QStringLiteral("yyyy-MM-dd"));
        auto row = [&](const QString& bh, const QString& xt, const QString& zt) {
            c.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_main(bh,xt,lx,zt,nr,jsrgh,fsrq,sfcy) values('%1','%2','通知','%3','%3','10231','%4','否')")
                                               .arg(bh, xt, zt, today));
        };
        row(QStringLiteral("{OLD}"), QStringLiteral("消息"), QStringLiteral("早会"));
        c.m->show(); // the first show after the login
        QTest::qWait(1500);
        QCOMPARE(Client::popups().size(), 0);
        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("泵房巡检")));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        row(QStringLiteral("{SENT}"), QStringLiteral("消息"), QStringLiteral("泵房巡检")); // its datagram came
        row(QStringLiteral("{LOST}"), QStringLiteral("报警网关"), QStringLiteral("6kV母线电压低"));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 2; }, 5000));
        QTest::qWait(2500);
        QCOMPARE(Client::popups().size(), 2);
        Ttctz* caught = nullptr;
        for (Ttctz* p : Client::popups())
            if (p->findChild<QPlainTextEdit*>()->toPlainText() == QStringLiteral("    6kV母线电压低"))
                caught = p;
        QVERIFY(caught);
        QCOMPARE(caught->windowTitle(), QStringLiteral("通知"));
        QStringList labels;
        for (const QLabel* l : caught->findChildren<QLabel*>())
            labels << l->text();
        QVERIFY2(labels.contains(QStringLiteral("报警网关")), qPrintable(labels.join(QLatin1Char('|'))));
        // Its datagram comes after all, late: the notice is not popped up a second time.
        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("报警网关"), QStringLiteral("6kV母线电压低")));
        QTest::qWait(1500);
        QCOMPARE(Client::popups().size(), 2);

        c.m.reset(); // its readings end with it
        Client off;
        off.m->show();
        StatementTrace trace(off.w);
        off.w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_main(bh,xt,lx,zt,nr,jsrgh,fsrq,sfcy) values('{X}','消息','通知','x','x','10231','%1','否')").arg(today));
        QTest::qWait(1500);
        QCOMPARE(Client::popups().size(), 2); // only the first client's
        QVERIFY(off.m->findChild<QTimer*>(QStringLiteral("Timer_catchup")) == nullptr);
        QVERIFY(!trace.texts().join(QLatin1Char('\n')).contains(QStringLiteral("select bh,xt,lx,")));
    }

    // Another system writes a burst of rows for the user between two readings: no more pop up than the
    // screen holds, the newest among them and on top; the rest stay in the listing and later readings
    // pop up none of them.
    void catchUpOfABurstIsBounded()
    {
        Client c(1);
        c.m->show();
        QTest::qWait(1500); // the first reading: nothing waits
        const QString today = c.dm->workstation().today().toString(QStringLiteral("yyyy-MM-dd"));
        [[maybe_unused]] const long before = residentKiB();
        c.w.sql(QStringLiteral("vek"), QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
            "insert into tbl_main(bh,xt,lx,zt,nr,jsrgh,fsrq,sfcy) "
            "select '{' || i || '}', 'DCS', '通知', '报警' || i, '报警' || i, '10231', '%1', '否' from n").arg(today));
        StallMeter stalls; // from the burst on: the client's own waits
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == Tmain::kPopupBound; }, 30000));
        QTest::qWait(2500); // two more readings
        const QList<Ttctz*> open = c.m->openPopups();
        QCOMPARE(open.size(), Tmain::kPopupBound);
        QCOMPARE(childOf<QPlainTextEdit>(open.first(), "Memo1")->toPlainText(), QStringLiteral("    报警9951"));
        QCOMPARE(childOf<QPlainTextEdit>(open.last(), "Memo1")->toPlainText(), QStringLiteral("    报警10000"));
        QCOMPARE(c.m->noticeSoundRequests(), Tmain::kPopupBound); // one for each that popped up, no more
        qInfo("the longest wait of the window: %lld ms", stalls.longest());
        // The readings run on the worker and the pop-ups come a slice at a time: the window answers.
        QVERIFY2(stalls.longest() < 1000, qPrintable(QString::number(stalls.longest())));
#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer holds freed memory back: resident size says nothing
        QVERIFY2(residentKiB() - before < 20 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(residentKiB() - before)));
#endif
    }

    void showDatagramPopsUp()
    {
        Client c;
        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("明天8点检修|2号机")));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        Ttctz* p = Client::popups().first();
        QCOMPARE(p->windowTitle(), QStringLiteral("通知"));
        QCOMPARE(childOf<QLabel>(p, "Panel1")->text(), QStringLiteral("消息"));
        QCOMPARE(childOf<QPlainTextEdit>(p, "Memo1")->toPlainText(), QStringLiteral("    明天8点检修|2号机"));
        QCOMPARE(c.m->noticeSoundRequests(), 1);
        QVERIFY(c.m->trayAlertRunning());
    }

#ifndef Q_OS_WIN
    // "Audio.wav" that is no sound file (a FIFO, a device, a folder): the pop-up comes at once, the
    // player never gets it, and the default sound stands in.
    void soundThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a folder") << "folder";
    }
    void soundThatIsNoFile()
    {
        QFETCH(QString, kind);
        Client c;
        const QString sound = QDir::current().absoluteFilePath(QStringLiteral("Audio.wav"));
        if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(sound).constData(), 0600) == 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), sound));
        else
            QVERIFY(QDir().mkpath(sound));
        QElapsedTimer clock;
        clock.start();
        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("声音")));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 20000));
        // A sound file that blocked its reader would hold the pop-up back for good; a bound that a
        // machine ten times slower still meets.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms to the pop-up").arg(clock.elapsed())));
        QCOMPARE(c.m->noticeSoundRequests(), 1);
        QVERIFY(!c.m->findChild<QSoundEffect*>());
    }

    // "Audio.wav" that is a sound: it goes to the sound effect of the main window, made by the sound
    // plugin at the first notice, which reads the file and is asked to play it; the next notice plays it
    // on the same effect.
    void soundFilePlays()
    {
        Client c;
        const QString sound = QDir::current().absoluteFilePath(QStringLiteral("Audio.wav"));
        writeBytes(sound, toneWave());
        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("声音")));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        QCOMPARE(c.m->noticeSoundRequests(), 1);
        const QSoundEffect* effect = c.m->findChild<QSoundEffect*>();
        QVERIFY2(effect, "no sound effect: the sound plugin was not loaded");
        QCOMPARE(effect->source(), QUrl::fromLocalFile(sound));
        QVERIFY2(QTest::qWaitFor([&] { return effect->status() == QSoundEffect::Ready; }, 20000),
                 qPrintable(QStringLiteral("status %1").arg(int(effect->status()))));
        QVERIFY(QTest::qWaitFor([&] { return effect->isPlaying(); }, 5000));

        c.send(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"), QStringLiteral("又一声")));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 2; }, 5000));
        QCOMPARE(c.m->noticeSoundRequests(), 2);
        QCOMPARE(c.m->findChildren<QSoundEffect*>().size(), 1);
    }
#endif

    void ignoredDatagrams_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("capitals") << QByteArray("SHOW|a|b|c");
        QTest::newRow("bare verb") << QByteArray("show");
        QTest::newRow("update") << QByteArray("update|sbgl|10231");
        QTest::newRow("over 8192 bytes") << QByteArray("show|a|b|") + QByteArray(9000, 'x');
    }
    void ignoredDatagrams()
    {
        QFETCH(QByteArray, bytes);
        Client c;
        c.send(bytes);
        c.send("show|marker||"); // arrives after the one under test
        QVERIFY(QTest::qWaitFor([&] { return !Client::popups().isEmpty(); }, 5000));
        QTest::qWait(100);
        QCOMPARE(Client::popups().size(), 1);
        QCOMPARE(Client::popups().first()->windowTitle(), QStringLiteral("marker"));
        QCOMPARE(c.m->noticeSoundRequests(), 1);
    }

    void longDatagramShowsItsFirst1024Bytes()
    {
        Client c;
        c.send("show|cap|head|" + QByteArray(1986, 'y'));
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        QCOMPARE(childOf<QPlainTextEdit>(Client::popups().first(), "Memo1")->toPlainText(), QStringLiteral("    ") + QString(1024 - 14, QLatin1Char('y')));
    }

    // A burst faster than windows can be built: the newest datagrams pop up in the order sent, all at
    // the same place, the last one on top; never more than the bound are open, and the ones that made
    // room are freed.
    void burstKeepsTheNewestInOrder()
    {
        Client c;
        const int n = 500;
        QUdpSocket s;
        for (int i = 0; i < n; ++i)
            s.writeDatagram("show|" + QByteArray::number(i) + "||", QHostAddress::LocalHost, c.port());
        QVERIFY(QTest::qWaitFor([&] {
            const QList<Ttctz*> open = c.m->openPopups();
            return !open.isEmpty() && open.last()->windowTitle() == QLatin1String("499");
        }, 30000));
        const QList<Ttctz*> open = c.m->openPopups();
        QCOMPARE(open.size(), Tmain::kPopupBound);
        for (int i = 1; i < open.size(); ++i)
            QVERIFY2(open[i - 1]->windowTitle().toInt() < open[i]->windowTitle().toInt(), "out of order");
        QCOMPARE(Client::popups().size(), Tmain::kPopupBound);
        const QPoint at = open.first()->pos();
        for (Ttctz* p : open)
            QCOMPARE(p->pos(), at);
        QVERIFY(c.m->noticeSoundRequests() >= Tmain::kPopupBound);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int alive = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            alive += qobject_cast<Ttctz*>(w) != nullptr;
        QVERIFY2(alive <= Tmain::kPopupBound + 1, qPrintable(QString::number(alive))); // and the prepared one
        // Making room is no user's closing: the main window stays hidden and the tray goes on flashing.
        QVERIFY(!c.m->isVisible());
        QVERIFY(c.m->trayAlertRunning());
    }

    // 1,000 show datagrams a second from another thread: the event loop keeps its turns (a 5 ms timer
    // is never held up for long), the bound holds all along, and the last notice ends up on top.
    void floodLeavesTheEventLoopResponsive()
    {
        Client c;
        const int n = 3000;
        QThread sender;
        QObject* worker = new QObject;
        worker->moveToThread(&sender);
        sender.start();
        QMetaObject::invokeMethod(worker, [port = c.port()] {
            QUdpSocket s;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                while (t.elapsed() < i)
                    QThread::usleep(200);
                s.writeDatagram("show|" + QByteArray::number(i) + "|洪水|正文", QHostAddress::LocalHost, port);
            }
        });
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, worstGap = 0;
        int mostOpen = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstGap = qMax(worstGap, clock.elapsed() - last);
            last = clock.elapsed();
            mostOpen = qMax(mostOpen, int(Client::popups().size()));
        });
        tick.start(5);
        const bool settled = QTest::qWaitFor([&] {
            const QList<Ttctz*> open = c.m->openPopups();
            return !open.isEmpty() && open.last()->windowTitle() == QString::number(n - 1);
        }, 60000);
        tick.stop();
        sender.quit();
        sender.wait();
        delete worker;
        QVERIFY(settled);
        QVERIFY2(worstGap < 500, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(worstGap)));
        QVERIFY2(mostOpen <= Tmain::kPopupBound, qPrintable(QString::number(mostOpen)));
    }

    // Headings that a rich-text label would lay out for minutes, read from a device until memory runs
    // out, or fetch from another host: shown as the characters sent, drawn exactly as plain text, and
    // the next notice pops up at once.
    void hostileHeadingsShownAsSent_data()
    {
        QTest::addColumn<QString>("heading");
        QString tables;
        for (int i = 0; i < 66; ++i) // as deep as a datagram with this caption can carry
            tables += QStringLiteral("<table><tr><td>");
        QTest::newRow("nested tables") << tables;
        QTest::newRow("image from a device") << QStringLiteral("<img src=\"/dev/zero\">");
        QTest::newRow("image from another host") << QStringLiteral("<img src=\"\\\\host\\share\\x.png\">");
        QTest::newRow("markup") << QStringLiteral("<b>粗体</b> &amp; <a href=\"http://x\">链接</a>");
    }
    void hostileHeadingsShownAsSent()
    {
        QFETCH(QString, heading);
        Client c;
        QElapsedTimer t;
        t.start();
        const QString caption = QStringLiteral("<b>标题</b>[*]");
        c.send(notices::showDatagram(caption, heading, QStringLiteral("<i>正文</i>")));
        c.send("show|next|b|c");
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 2; }, 20000));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed()))); // nothing was fetched or laid out at length
        const QList<Ttctz*> open = c.m->openPopups();
        Ttctz* p = open.first();
        QLabel* band = childOf<QLabel>(p, "Panel1");
        QCOMPARE(band->text(), heading);
        QCOMPARE(childOf<QPlainTextEdit>(p, "Memo1")->toPlainText(), QStringLiteral("    <i>正文</i>"));
        QCOMPARE(platform::nativeWindowTitle(p), caption);
        // What the band shows is the text drawn as plain characters.
        const QImage shown = band->grab().toImage();
        band->setTextFormat(Qt::PlainText);
        band->setText(QString());
        band->setText(heading);
        QCOMPARE(shown, band->grab().toImage());
        QCOMPARE(open.last()->windowTitle(), QStringLiteral("next"));
    }

    // An empty caption is an empty title, not the application's name.
    void emptyCaptionIsAnEmptyTitle()
    {
        Client c;
        c.send("show||head|body");
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        QCOMPARE(platform::nativeWindowTitle(Client::popups().first()), QString());
    }

    void placementAboveTheTaskbar()
    {
        QCOMPARE(Ttctz::placement(QRect(0, 0, 1024, 768), 30, QSize(266, 170)), QPoint(758, 568));
        QCOMPARE(Ttctz::placement(QRect(0, 0, 1920, 1080), 0, QSize(266, 170)), QPoint(1654, 910));
        Client c;
        c.m->IdUDPServerUDPRead("show|a|b|c");
        Ttctz* p = Client::popups().first();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(p->frameGeometry().right(), screen.right());
        QCOMPARE(p->frameGeometry().bottom(), screen.bottom() - Ttctz::taskbarHeight());
        QCOMPARE(p->frameGeometry().size(), QSize(266, 170));
    }

    // Closing stops the flashing, restores the steady icon, shows the main window and frees the pop-up.
    void closingAPopup_data()
    {
        QTest::addColumn<bool>("byPicture");
        QTest::newRow("picture button") << true;
        QTest::newRow("title bar") << false;
    }
    void closingAPopup()
    {
        QFETCH(bool, byPicture);
        Client c;
        c.m->show(); // logged in, window hidden
        c.m->hide();
        c.m->IdUDPServerUDPRead("show|first||");
        c.m->IdUDPServerUDPRead("show|second||");
        QCOMPARE(Client::popups().size(), 2);
        c.m->Timer_tpTimer();
        QCOMPARE(c.m->trayIconName(), QStringLiteral("SMAIL"));
        QPointer<Ttctz> top;
        for (Ttctz* p : Client::popups())
            if (p->windowTitle() == QLatin1String("second"))
                top = p;
        QVERIFY(top);
        if (byPicture)
            childOf<QToolButton>(top, "SpeedButton1")->click();
        else
            top->close();
        QVERIFY(!c.m->trayAlertRunning());
        QCOMPARE(c.m->trayIconName(), QStringLiteral("BIG"));
        QVERIFY(c.m->isVisible());
        QTRY_VERIFY(!top); // freed
        QCOMPARE(Client::popups().size(), 1); // the other pop-up stays
    }

    // An elimination on one workstation pops the acceptance request up on the shift account's.
    void acceptanceRequestPopsUpAtTheShiftAccount()
    {
        Client c;
        c.w.sql(QStringLiteral("vek"), QStringLiteral(
            "insert into table_zd(code,name,rycode) values('408201','电气班',null);"
            "insert into table_zd(code,name,rycode) values('40820102','马超','10302');"
            "insert into tbl_dzb(code,name,vekyhm,zxip,rylb) values('200203','#2机组甲值','KPTA2','127.0.0.1','J')"));
        c.w.sql(QStringLiteral("equip"), QStringLiteral(
            "insert into t_equip_flaw(f_code,f_state,EQUIP_CODE,F_CALL_TIME,F_EQUIP_LEVEL,sbdm) "
            "values('F1',20,'QX-1','2026-12-01 08:00:00','#2炉B磨煤机','02HFC20')"));
        c.dm->cur_user.cur_xm = QStringLiteral("孙建军");
        Tjxbxq form(*c.dm);
        form.flaw_code = QStringLiteral("F1");
        form.show();
        c.settle(); // the defect loaded
        childOf<QLineEdit>(&form, "edt_xqr")->setText(QStringLiteral("10302"));
        childOf<QLineEdit>(&form, "edt_xqsm")->setText(QStringLiteral("更换轴承"));
        childOf<QPushButton>(&form, "Button1")->click();
        c.settle();
        QCOMPARE(c.boxes.texts(), QStringList{QStringLiteral("消缺成功！")});
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 5000));
        Ttctz* p = Client::popups().first();
        QCOMPARE(p->windowTitle(), QStringLiteral("消息"));
        QCOMPARE(childOf<QLabel>(p, "Panel1")->text(), QStringLiteral("缺陷验收"));
        QCOMPARE(childOf<QPlainTextEdit>(p, "Memo1")->toPlainText(), QStringLiteral("    #2炉B磨煤机"));
        QCOMPARE(c.w.value(QStringLiteral("vek"), QStringLiteral("select lx || '>' || jsrgh from tbl_main")), QStringLiteral("请验收>KPTA2"));
    }

    // A flood of random bytes: nothing crashes, nothing pops up that is not a show datagram, memory
    // stays bounded, and a real notice afterwards still arrives.
    void floodOfRandomBytes()
    {
        Client c;
        [[maybe_unused]] const long before = residentKiB();
        QUdpSocket s;
        QRandomGenerator gen(2136);
        const int n = 20000;
        for (int i = 0; i < n; ++i) {
            QByteArray junk(int(gen.bounded(1, 9000)), Qt::Uninitialized);
            for (char& ch : junk)
                ch = char(gen.bounded(256));
            if (junk.startsWith("show|"))
                junk[0] = 'x';
            s.writeDatagram(junk, QHostAddress::LocalHost, c.port());
            if (i % 500 == 0)
                QCoreApplication::processEvents();
        }
        s.writeDatagram("show|after the flood||", QHostAddress::LocalHost, c.port());
        QVERIFY(QTest::qWaitFor([&] { return Client::popups().size() == 1; }, 30000));
        QCOMPARE(Client::popups().first()->windowTitle(), QStringLiteral("after the flood"));
        QCOMPARE(c.m->noticeSoundRequests(), 1);
#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer holds freed memory back: resident size says nothing
        QVERIFY2(residentKiB() - before < 20 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(residentKiB() - before)));
#endif
    }

    // Memory does not grow with every notice: closed pop-ups are gone.
    void closedPopupsAreFreed()
    {
        Client c;
        for (int i = 0; i < 50; ++i) {
            c.m->IdUDPServerUDPRead("show|x|y|z");
            Client::popups().first()->close();
        }
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What is left is the one hidden pop-up prepared for the next notice.
        int alive = 0, shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Ttctz*>(w)) {
                ++alive;
                shown += w->isVisible();
            }
        QCOMPARE(alive, 1);
        QCOMPARE(shown, 0);
    }
};

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    // The client finds its sound plugin beside itself; this suite's program lives elsewhere.
    QCoreApplication::addLibraryPath(QStringLiteral(VEK_BIN_DIR));
    TstReceiving t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_receiving.moc"
