// The periodic version check and its upgrade prompt: shown once however many ticks find a newer
// version, over the login dialog, without title-bar buttons; its button hands over to the updater and
// ends the process with exit code 0 (checked on a copy of this program run with --prompt-probe).

#include "core/U_datamodule.h"
#include "U_main.h"
#include "U_sjts.h"
#include "accounts/U_dl.h"
#include "core/db/vekerror.h"
#include "core/settings.h"
#include "loggedinclient.h"
#include "vekapplication.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vek;

namespace {

QList<Tsjts*> prompts()
{
    QList<Tsjts*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<Tsjts*>(w))
            found << p;
    return found;
}

// Runs one tick of the check; when it opened the prompt, runs `inside` with it and then ends it as the
// test (not the user) can. Returns false when no prompt came up.
bool whilePromptOpen(VersionCheck& check, const std::function<void(Tsjts*)>& inside)
{
    check.tick();
    if (!QTest::qWaitFor([&] { return !check.checking(); }, 60000))
        qFatal("the version check did not end");
    auto* p = qobject_cast<Tsjts*>(QApplication::activeModalWidget());
    if (!p)
        return false;
    if (!QTest::qWaitForWindowExposed(p))
        qWarning("prompt not exposed");
    inside(p);
    p->done(0);
    return true;
}

// A client before the login whose executable is version 2.1.2.7, the main catalog announcing `announced`
// (nothing when empty), and the periodic check as the main window runs it; the main window itself only
// once a test opens it.
struct Client : LoggedInClient {
    std::unique_ptr<VersionCheck> check;
    explicit Client(const QString& announced)
        : LoggedInClient({.rows = [announced](const TestWorld& w) {
                              if (!announced.isEmpty())
                                  w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_sys(yhm,kl) values('softvercheck','%1')").arg(announced));
                          },
                          .user = {},
                          .mainWindow = false})
    {
        dm->setExecutablePath(QStringLiteral(VEK_BIN_DIR "/P_vekclient")); // version 2.1.2.7
        check = std::make_unique<VersionCheck>(*dm);
    }
    ~Client()
    {
        delete check->prompt();
    }
};

// --prompt-probe: a client logged in as 10231 whose main window's first tick finds a newer version and
// whose user presses "升 级"; it ends as the client does, last created first.
int promptProbe(int argc, char** argv)
{
    VekApplication app(argc, argv);
    auto dm = std::make_unique<TDataModule1>(Settings::load());
    dm->setExecutablePath(QStringLiteral(VEK_BIN_DIR "/P_vekclient"));
    dm->cur_user.cur_yhm = QStringLiteral("10231");
    auto mainWindow = std::make_unique<Tmain>(*dm, plantPages());
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (auto* p = qobject_cast<Tsjts*>(QApplication::activeModalWidget()))
            QTest::mouseClick(childOf<QPushButton>(*p, "button1"), Qt::LeftButton);
    });
    press.start(50);
    childOf<QTimer>(*mainWindow, "Timer_vercheck")->setInterval(10);
    QTimer::singleShot(20000, &app, [&] { app.requestEnd(9); });
    app.exec();
    app.destroyOwned();
    mainWindow.reset();
    dm.reset();
    return app.exitCode();
}

} // namespace

class TstUpgradePrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void promptLooksAsDesigned()
    {
        Client c(QStringLiteral("2.1.2.8"));
        const bool opened = whilePromptOpen(*c.check, [](Tsjts* p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("提示"));
            QCOMPARE(p->size(), QSize(321, 153));
            const Qt::WindowFlags f = p->windowFlags();
            QVERIFY(f & Qt::CustomizeWindowHint);
            QVERIFY(f & Qt::WindowTitleHint);
            QVERIFY(!(f & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowContextHelpButtonHint)));
            QVERIFY(p->isModal());
            // In the middle of the work area, frame included.
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            QVERIFY2((p->frameGeometry().center() - area.center()).manhattanLength() <= 1,
                     qPrintable(QStringLiteral("outer %1,%2 %3x%4 in %5x%6")
                                    .arg(p->frameGeometry().x()).arg(p->frameGeometry().y())
                                    .arg(p->frameGeometry().width()).arg(p->frameGeometry().height())
                                    .arg(area.width()).arg(area.height())));
            const QLabel* heading = childOf<QLabel>(*p, "Label2");
            const QLabel* message = childOf<QLabel>(*p, "Label1");
            QCOMPARE(childOf<QFrame>(*p, "Panel1")->height(), 25);
            QCOMPARE(heading->text(), QStringLiteral("升级提示"));
            QVERIFY(heading->font().bold());
            QCOMPARE(message->text(), QStringLiteral("该程序有新版本，请升级！"));
            QVERIFY(message->font().bold());
            QCOMPARE(message->font().pixelSize(), 16);
            QCOMPARE(message->palette().color(QPalette::WindowText), QColor(255, 0, 128));
            QCOMPARE(p->findChildren<QPushButton*>().size(), 1);
            QCOMPARE(childOf<QPushButton>(*p, "button1")->text(), QStringLiteral("升 级"));
            // Neither Esc nor a close request ends it.
            QTest::keyClick(p, Qt::Key_Escape);
            p->close();
            QVERIFY(p->isVisible());
        });
        QVERIFY(opened);
    }

    // The updater missing beside the client: the user is told and the prompt closes, so the client
    // stays usable.
    void buttonWithoutUpdaterClosesThePrompt()
    {
        Client c(QStringLiteral("2.1.2.8"));
        bool closedByButton = false;
        QVERIFY(whilePromptOpen(*c.check, [&](Tsjts* p) {
            childOf<QPushButton>(*p, "button1")->click();
            closedByButton = !p->isVisible();
        }));
        QVERIFY(closedByButton);
        QCOMPARE(c.boxes.boxes.size(), 1);
        QVERIFY2(c.boxes.boxes[0].text.contains(QStringLiteral("p_vekupd")), qPrintable(c.boxes.boxes[0].text));
        QVERIFY(!VekApplication::instance()->endRequested());
    }

    void shownOnceHoweverManyTicks()
    {
        Client c(QStringLiteral("2.1.2.8"));
        int promptsDuringSecondTick = -1;
        QVERIFY(whilePromptOpen(*c.check, [&](Tsjts*) {
            c.check->tick(); // a tick while the prompt is open
            promptsDuringSecondTick = int(prompts().size());
        }));
        QCOMPARE(promptsDuringSecondTick, 1);
        Tsjts* first = c.check->prompt();
        QVERIFY(first);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!whilePromptOpen(*c.check, [](Tsjts*) {}));
        QCOMPARE(c.check->prompt(), first);
        QCOMPARE(prompts().size(), 1);
    }

    void noPromptWithoutANewerVersion_data()
    {
        QTest::addColumn<QString>("announced");
        QTest::newRow("same version") << QStringLiteral("2.1.2.7");
        QTest::newRow("older version") << QStringLiteral("2.0.9.9");
        QTest::newRow("nothing announced") << QString();
    }
    void noPromptWithoutANewerVersion()
    {
        QFETCH(QString, announced);
        Client c(announced);
        QVERIFY(!whilePromptOpen(*c.check, [](Tsjts*) {}));
        QVERIFY(!c.check->prompt());
        QVERIFY(prompts().isEmpty());
    }

    // The main window's timer goes on ticking while the prompt is open, and every tick runs the query.
    void ticksGoOnWhileThePromptIsOpen()
    {
        Client c(QStringLiteral("2.1.2.8"));
        c.openMainWindow();
        StatementTrace trace(c.w);
        const auto checks = [&] {
            return trace.texts(QStringLiteral("ADOConnection1")).count(QStringLiteral("select kl from tbl_sys where yhm='softvercheck'"));
        };
        // Should the prompt hold a loop of its own, it is ended from outside so that the test goes on.
        QTimer::singleShot(3000, c.m.get(), [&] {
            if (c.m->versionCheck().prompt())
                c.m->versionCheck().prompt()->done(0);
        });
        childOf<QTimer>(*c.m, "Timer_vercheck")->setInterval(50);
        QVERIFY(QTest::qWaitFor([&] { return c.m->versionCheck().prompt() && c.m->versionCheck().prompt()->isVisible(); }, 2000));
        const int whenOpened = checks();
        QTest::qWait(500);
        QVERIFY(c.m->versionCheck().prompt()->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), c.m->versionCheck().prompt());
        QVERIFY2(checks() >= whenOpened + 3, qPrintable(QStringLiteral("%1 checks, %2 when the prompt opened").arg(checks()).arg(whenOpened)));
        QCOMPARE(prompts().size(), 1);
        QVERIFY(c.boxes.boxes.isEmpty());
        c.m->versionCheck().prompt()->done(0);
        delete c.m->versionCheck().prompt(); // the next run starts without a prompt
        c.m.reset();
    }

    // A check that fails says why in the application's error box, once the check has ended.
    void checkErrorsAreShown()
    {
        Client c(QStringLiteral("2.1.2"));
        c.check->tick();
        QVERIFY(c.check->checking());
        QVERIFY(c.boxes.boxes.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!c.check->checking(), 60000);
        QCOMPARE(c.boxes.boxes.size(), 1);
        QCOMPARE(c.boxes.boxes[0].caption, VekApplication::title());
        QVERIFY(!c.boxes.boxes[0].text.isEmpty());
        QVERIFY(!c.check->prompt());
    }

    void shownOverTheLoginDialog()
    {
        Client c(QStringLiteral("2.1.2.8"));
        Tdl dl(*c.dm);
        dl.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dl));
        QVERIFY(whilePromptOpen(*c.check, [&](Tsjts* p) {
            QVERIFY(dl.isVisible());
            QVERIFY(p->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), p);
            // The login dialog does not take input while the prompt is open.
            QVERIFY(QApplication::activeWindow() == p || !QApplication::activeWindow());
            QVERIFY(!dl.isActiveWindow());
        }));
    }

    void buttonStartsTheUpdaterAndEnds()
    {
        TestWorld w;
        w.sql(QStringLiteral("vek"), QStringLiteral("insert into tbl_sys(yhm,kl) values('softvercheck','2.1.2.8');"
                                                    "insert into tbl_dzb(code,name,vekyhm,zxip) values('20010101','张三','10231','10.0.0.8')"));
        const QString folder = w.dir() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), folder + QStringLiteral("/P_vekclient")));
        {
            QFile updater(folder + QStringLiteral("/p_vekupd"));
            QVERIFY(updater.open(QIODevice::WriteOnly));
            updater.write("#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-ran\"\n");
            updater.close();
            updater.setPermissions(updater.permissions() | QFileDevice::ExeOwner);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VEKORA_CONFIG"), w.writeIni(QStringLiteral("[network]\nport=%1\n").arg(freeUdpPort())));
        env.insert(QStringLiteral("VEKORA_MESSAGE_LOG"), w.dir() + QStringLiteral("/boxes.log"));
        p.setProcessEnvironment(env);
        p.start(folder + QStringLiteral("/P_vekclient"), {QStringLiteral("--prompt-probe")});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(folder + QStringLiteral("/updater-ran")); }, 5000));
        QVERIFY(!QFile::exists(w.dir() + QStringLiteral("/boxes.log")));
        // The normal teardown ran: the user is no longer online at this workstation.
        QCOMPARE(w.value(QStringLiteral("vek"), QStringLiteral("select zxip from tbl_dzb where vekyhm='10231'")), QString());
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--prompt-probe") == 0)
        return promptProbe(1, argv);
    VekApplication app(argc, argv);
    TstUpgradePrompt t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_upgradeprompt.moc"
