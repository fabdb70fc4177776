#pragma once

// A client as the login leaves it, in a test world of its own: the data module made from the world's
// settings with the current user set, and the main window with the plant's pages on a free notice port;
// every message box recorded. It ends as the client does: the windows a test opened, the application's
// windows, the main window, then the data module.
#include "testgui.h"

#include "U_main.h"
#include "core/U_datamodule.h"

#include <QPointer>

#include <functional>
#include <memory>

class LoggedInClient {
public:
    struct Options {
        bool demo = false; // the world with the demo plant
        // Fixture rows, written before the client opens its databases.
        std::function<void(const TestWorld&)> rows = {};
        // Changes to the settings the data module is made from: their port is a free one already (port 0
        // leaves the choice to the system, for a client whom nothing is sent to).
        std::function<void(vek::Settings&)> settings = {};
        vek::rryxx user = zhangSan(); // who has logged in; empty: nobody (yet)
        bool mainWindow = true;       // false: openMainWindow() later, if at all
    };

    // 张三 (10231) logged in at 10.0.0.8 with his password "pw", authenticated by the staff code given.
    static vek::rryxx zhangSan(const QString& code = QStringLiteral("20010101"));
    // Only the login name known, as the notice port and the main window's queries need it.
    static vek::rryxx loginName(const QString& yhm);

    LoggedInClient();
    explicit LoggedInClient(const Options& options);
    ~LoggedInClient();
    LoggedInClient(const LoggedInClient&) = delete;
    LoggedInClient& operator=(const LoggedInClient&) = delete;

    TestWorld w;
    MessageRecorder boxes;
    std::unique_ptr<vek::TDataModule1> dm;
    std::unique_ptr<vek::Tmain> m;

    // The main window, built now (not shown) when the options left it out.
    vek::Tmain& openMainWindow();
    // The notice port the client was made with.
    quint16 port() const { return dm->settings().port; }
    // A window the test opens beside the main window (a dialog, a form): destroyed before it, last
    // adopted first, unless it has gone already.
    template <class W>
    W* adopt(W* window)
    {
        m_windows.append(window);
        return window;
    }

    // A left click in the middle of a widget.
    static void click(QWidget* widget);
    // A click on the navigation bar's item with that caption, and what it started ended.
    void navigate(const QString& caption) const;
    // Waits until the work handed to the data module's worker has ended and the windows show its
    // outcome (the test fails when that takes a minute).
    void settle() const { settle(*dm); }
    static void settle(vek::TDataModule1& dm);

private:
    QList<QPointer<QWidget>> m_windows;
};
