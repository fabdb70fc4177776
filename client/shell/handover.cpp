/*
 * Starts the updater. Only once it runs are the data module's connections closed and the
 * application asked to end with code 0.
 */
#include "handover.h"

#include "core/U_datamodule.h"
#include "core/version.h"
#include "platform/messagebox.h"
#include "platform/system.h"
#include "vekapplication.h"

#include <QCoreApplication>
#include <QDir>

namespace vek {

bool upgradeHandover(TDataModule1& dataModule)
{
    const QString path = updaterPath();
    if (!platform::startProgram(path)) {
        platform::tip(QStringLiteral("无法启动升级程序 %1，请与维护人员联系！").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    dataModule.disconnectall();
    // Through the application the start-up learns that the end is an upgrade; without it only the
    // event loop is quit.
    if (VekApplication* app = VekApplication::instance())
        app->requestUpgradeEnd();
    else
        QCoreApplication::exit(0);
    return true;
}

} // namespace vek
