#include "autostart.h"

#include <QDir>
#include <QSettings>

namespace vek::platform {

QString autostartEntryPath()
{
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\Vekora");
}

bool setAutostart(const QString& programPath)
{
    QSettings run(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                  QSettings::NativeFormat);
    // Quoted: Windows reads an unquoted path with a blank as a program followed by arguments, and
    // would start C:\维科.exe for C:\维科 客户端\P_vekclient.exe if someone could put one there.
    run.setValue(QStringLiteral("Vekora"), QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QLatin1Char('"'));
    run.sync();
    return run.status() == QSettings::NoError;
}

} // namespace vek::platform
