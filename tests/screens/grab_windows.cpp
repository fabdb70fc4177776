// Grabs every window of the client to PNG files, on the demo plant, so a person can look at them.
//   grab_windows <output folder>

#include "core/U_datamodule.h"
#include "U_main.h"
#include "U_sjts.h"
#include "accounts/U_dl.h"
#include "widgets/fonts.h"
#include "accounts/U_yhxxpz.h"
#include "defects/U_jxbxq.h"
#include "navbar.h"
#include "notices/U_tctz.h"
#include "notices/U_tzll.h"
#include "core/datagram.h"
#include "platform/messagebox.h"
#include "testgui.h"
#include "vekapplication.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QUdpSocket>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace vek;

namespace {
// Grabs a window once the statements handed to the data module's worker have ended and the window
// shows their outcome.
bool save(TDataModule1& dm, QWidget* w, const QString& dir, const QString& name)
{
    // Waits up to 30 seconds for the worker's queue to empty. If it does not, it only warns and
    // grabs anyway, so one stuck statement never stops the rest of the screenshots.
    if (!QTest::qWaitFor([&dm] { return dm.worker().pending() == 0; }, 30000))
        qWarning("%s: the database work has not ended", qPrintable(name));
    // qWait runs the event loop for 50 ms. The window can then repaint with the results the worker
    // handed back before grab() renders it.
    QTest::qWait(50);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab() renders the widget as it is now into a pixmap, and save() picks PNG from the ".png"
    // ending of the path.
    const bool ok = w->grab().save(path);
    // Each file is reported as written or FAILED, so a missing screenshot shows in the log.
    qInfo("%s %s", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    VekApplication app(argc, argv);
    // This comes before any window is built, so every grabbed window is drawn with the substituted
    // fonts.
    installFontSubstitutions();
    // Absolute now: the test world below changes the working folder.
    const QString out = QDir(app.arguments().value(1, QStringLiteral("screens"))).absolutePath();
    // mkpath also makes any missing parent folders and does nothing when the folder is already
    // there.
    QDir().mkpath(out);

    TestWorld world(true);
    MessageRecorder boxes; // any box is printed, never waited for
    // Each box is logged with its caption and answered at once with the default answer for its
    // flags, so no grab waits on a modal box.
    vek::platform::setMessageBoxHandler([](const QString& text, const QString& caption, int flags) {
        qWarning("message box [%s] %s", qPrintable(caption), qPrintable(text));
        return vek::platform::defaultAnswer(flags);
    });
    vek::Settings settings = world.settings();
    {
        QUdpSocket probe; // a free port for the notices
        // Binding to port 0 lets the system pick a free port, and localPort() reports it. The
        // socket closes at the end of the block, so the data module can take the port.
        probe.bind(QHostAddress::AnyIPv4, 0);
        settings.port = probe.localPort();
    }
    TDataModule1 dm(settings);
    // The path points into the build's binary folder rather than at this program.
    dm.setExecutablePath(QStringLiteral(VEK_BIN_DIR "/P_vekclient"));
    {
        // The main window is built before the login window is shown, but it is shown only after
        // the login has been submitted.
        Tmain mainWindow(dm, plantPages());
        Tdl dl(dm);
        dl.show();
        save(dm, &dl, out, QStringLiteral("login"));
        // The login fields are found by object name and filled, and the second grab shows the
        // filled form.
        dl.findChild<QLineEdit*>(QStringLiteral("edt_yhm"))->setText(QStringLiteral("10301"));
        dl.findChild<QLineEdit*>(QStringLiteral("edt_kl"))->setText(QStringLiteral("1234"));
        dl.findChild<QCheckBox*>(QStringLiteral("cb_cookie"))->setChecked(true);
        save(dm, &dl, out, QStringLiteral("login-filled"));
        // The login handler is called directly instead of clicking the button, then the login
        // window is hidden before the main window is shown.
        dl.btn_dlClick();
        dl.hide();

        mainWindow.show();
        save(dm, &mainWindow, out, QStringLiteral("main"));
        const NavBar* nav = childOf<NavBar>(mainWindow, "RzGroupBar1");
        // Each navigation handler is called with the bar item found by its caption. save() then
        // waits for the page's database work before grabbing.
        mainWindow.RzGroup2Items1Click(nav->findItem(QStringLiteral("发送通知")));
        save(dm, &mainWindow, out, QStringLiteral("main-send"));
        mainWindow.RzGroup2Items0Click(nav->findItem(QStringLiteral("通知浏览")));
        save(dm, &mainWindow, out, QStringLiteral("main-browser-query"));
        mainWindow.RzGroup4Items0Click(nav->findItem(QStringLiteral("MIS 缺陷")));
        save(dm, &mainWindow, out, QStringLiteral("main-defect-mis"));
        mainWindow.RzGroup4Items1Click(nav->findItem(QStringLiteral("物业缺陷")));
        save(dm, &mainWindow, out, QStringLiteral("main-defect-property"));
        {
            Tjxbxq form(dm);
            // The defect code is set before show(), so the form is shown for that defect.
            form.flaw_code = QStringLiteral("F2026111800031");
            form.show();
            // The form is scoped, so it is destroyed after its grab and before the next page.
            save(dm, &form, out, QStringLiteral("defect-elimination"));
        }
        mainWindow.RzGroup1Items0Click(nav->findItem(QStringLiteral("MIS口令更改")));
        save(dm, &mainWindow, out, QStringLiteral("main-password"));
        {
            Tyhxxpz staff(dm, &mainWindow);
            staff.show();
            save(dm, &staff, out, QStringLiteral("staff-configuration"));
        }
        mainWindow.RzGroup2Items0Click(nav->findItem(QStringLiteral("通知浏览")));
        mainWindow.browser()->N1Click();
        childOf<QLineEdit>(mainWindow.browser(), "RzEdit1")->setText(QStringLiteral("收到，马上处理。"));
        save(dm, &mainWindow, out, QStringLiteral("main-browser-reply"));
        // The datagram is built in memory and handed straight to the read handler, so no network
        // traffic is needed to raise a notice pop-up.
        mainWindow.IdUDPServerUDPRead(notices::showDatagram(QStringLiteral("通知"), QStringLiteral("消息"),
                                                            QStringLiteral("请于明天上午9点到2号机组现场确认给水泵检修结果。")));
        // Pop-ups are found among the top-level widgets, and only the visible ones are grabbed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<Ttctz*>(w); popup && popup->isVisible())
                save(dm, popup, out, QStringLiteral("popup"));
        {
            Tsjts prompt(dm);
            prompt.show();
            save(dm, &prompt, out, QStringLiteral("upgrade-prompt"));
        }
        // This runs before the block ends, so the owned windows are torn down while the main
        // window and the login window still exist.
        app.destroyOwned();
    }
    return 0;
}
