// Performs the upgrade hand-over from its own folder, inside a running event loop, as the client
// does. Exit code 0 after a hand-over, 3 when the updater could not be started.

#include "core/U_datamodule.h"
#include "core/settings.h"
#include "vekapplication.h"
#include "core/version.h"
#include "shell/handover.h"

#include <QTimer>

int main(int argc, char** argv)
{
    vek::VekApplication app(argc, argv);
    vek::TDataModule1 dm(vek::Settings::load());
    QTimer::singleShot(0, &app, [&] {
        if (!vek::upgradeHandover(dm))
            app.requestEnd(3);
    });
    app.exec();
    return app.exitCode();
}
