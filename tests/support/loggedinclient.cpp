/*
 * Sets up a logged-in client over its own TestWorld and takes it down in reverse order. Fixture
 * rows go in first, then the data module on a free UDP port, then the main window built from that
 * data module.
 */
#include "loggedinclient.h"

#include "navbar.h"
#include "pageregistry.h"
#include "vekapplication.h"

#include <QTest>

using namespace vek;

rryxx LoggedInClient::zhangSan(const QString& code)
{
    return {QStringLiteral("张三"), QStringLiteral("10231"), QStringLiteral("pw"), QStringLiteral("10.0.0.8"), code};
}

rryxx LoggedInClient::loginName(const QString& yhm)
{
    rryxx user;
    user.cur_yhm = yhm;
    return user;
}

LoggedInClient::LoggedInClient() : LoggedInClient(Options{}) {}

LoggedInClient::LoggedInClient(const Options& options) : w(options.demo)
{
    // Rows are written before the data module exists, so its databases already hold them when it
    // opens them.
    if (options.rows)
        options.rows(w);
    Settings s = w.settings();
    // The free port is set before the options' hook runs, so a hook may still replace it, with 0
    // for example.
    s.port = freeUdpPort();
    if (options.settings)
        options.settings(s);
    dm = std::make_unique<TDataModule1>(s, w.workstation());
    dm->cur_user = options.user;
    if (options.mainWindow)
        openMainWindow();
}

LoggedInClient::~LoggedInClient()
{
    // Newest window first. A QPointer whose window is gone yields null, and deleting null does
    // nothing.
    for (qsizetype i = m_windows.size() - 1; i >= 0; --i)
        delete m_windows[i].data();
    if (VekApplication* app = VekApplication::instance())
        app->destroyOwned();
    m.reset();
    dm.reset();
}

Tmain& LoggedInClient::openMainWindow()
{
    if (!m)
        m = std::make_unique<Tmain>(*dm, plantPages());
    return *m;
}

void LoggedInClient::click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void LoggedInClient::settle(vek::TDataModule1& dm)
{
    QTRY_VERIFY_WITH_TIMEOUT(dm.worker().pending() == 0, 60000);
}

void LoggedInClient::navigate(const QString& caption) const
{
    click(childOf<NavBar>(*m, "RzGroupBar1")->findItem(caption));
    settle(); // what the page reads on the worker when it comes up
}
