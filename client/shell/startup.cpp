#include "startup.h"

#include "core/U_datamodule.h"
#include "U_main.h"
#include "accounts/U_dl.h"
#include "core/db/vekerror.h"
#include "handover.h"
#include "widgets/fonts.h"
#include "platform/fontconfigahead.h"
#include "platform/messagebox.h"
#include "platform/sessionend.h"
#include "platform/singleinstance.h"
#include "platform/system.h"
#include "core/settings.h"
#include "vekapplication.h"

#include <QSqlQuery>

#include <cstdlib>
#include <memory>

namespace vek {

namespace {

// Qt ends the process with exit() when the connection to the display breaks; the user must not go
// on looking online to the senders. The application, still alive then, holds what is left to do.
void leaveQuietlyAtExit()
{
    if (VekApplication* app = VekApplication::instance())
        app->runAtExit();
}

} // namespace

std::unique_ptr<TDataModule1> openDataModule(const Settings& settings)
{
    auto dataModule = std::make_unique<TDataModule1>(settings);
    // The main catalog is opened on the worker, the login window coming up meanwhile; a failure is
    // shown once it is known. The login's preparation, next on the worker, follows it.
    TDataModule1& dm = *dataModule;
    dm.worker().run<QString>(nullptr, [&dm] { return dm.openMainCatalog(); }, [](db::Outcome<QString> opened) {
        const QString error = opened.ok() ? *opened.value : opened.error;
        if (!error.isEmpty())
            showDefaultError(error);
    });
    return dataModule;
}

int runClient(int argc, char** argv)
{
    platform::FontConfigurationAhead fontConfiguration;
    VekApplication app(argc, argv);
    platform::enterWorkingFolder();

    // One client per desktop; the running copy is not disturbed.
    const std::unique_ptr<platform::SingleInstance> guard = platform::createSingleInstance();
    switch (guard->acquire(QStringLiteral("vek_client"))) {
    case platform::SingleInstance::Result::Acquired:
        break;
    case platform::SingleInstance::Result::AlreadyRunning:
        platform::tip(QStringLiteral("程序已经运行，请在托盘中打开！"));
        return 0;
    case platform::SingleInstance::Result::Failed:
        // Unguarded, a second copy would fight this one for the notice port and the tray.
        showDefaultError(guard->errorString());
        return 1;
    }

    fontConfiguration.wait();
    installFontSubstitutions();

    Settings settings;
    try {
        settings = Settings::load();
    } catch (const VekError& e) {
        showDefaultError(e.message());
        return 1;
    }

    const std::unique_ptr<TDataModule1> dataModule = openDataModule(settings);

    std::unique_ptr<Tmain> mainWindow;
    try {
        mainWindow = std::make_unique<Tmain>(*dataModule, plantPages());
    } catch (const VekError& e) {
        showDefaultError(e.message());
        return 1;
    }
    // Nothing may be shown any more at that point: a send under way is brought to its end as at a
    // log-out (its outcome goes to the log), and the address is cleared.
    app.setAtExit([main = mainWindow.get()] {
        platform::sendBoxesToLog();
        main->finishSends(false); // the display is gone: no event loop to take the worker's outcomes
        main->leaveWorkstation(true);
    });

    // A log-out or shutdown ends the client as "退出" does; so does the loss of the display.
    platform::watchSessionEnd([&app, main = mainWindow.get()] {
        // Nobody is left to answer a box: what fails from here on goes to the log.
        platform::sendBoxesToLog();
        main->finishSends();
        main->leaveWorkstation(false);
        app.requestEnd(0);
    });
    // Handlers registered with atexit run before the destructors of the statics constructed earlier:
    // the query machinery's own statics are made now, so that they are still there for it.
    {
        QSqlQuery warmUp;
    }
    static const bool atExitRegistered = std::atexit(leaveQuietlyAtExit) == 0;
    Q_UNUSED(atExitRegistered);

    auto* dl = new Tdl(*dataModule);
    dl->setUpgradeHandover([&dm = *dataModule] { return upgradeHandover(dm); });
    app.own(dl);
    mainWindow->setLoginDialog(dl);

    const int result = dl->exec();
    if (!app.endRequested()) {
        if (result == QDialog::Accepted || result == Tdl::BoundWorkstation) {
            mainWindow->show();
            dl->close();
            app.exec();
        }
    }

    // Teardown, last created first: pages and dialogs, then the main window, then the data module,
    // whose main catalog the main window still needs.
    app.destroyOwned();
    app.setAtExit({});
    mainWindow.reset();
    return app.exitCode();
}

} // namespace vek
