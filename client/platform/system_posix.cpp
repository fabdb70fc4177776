/*
 * POSIX system helpers: QProcess starts programs detached; the working folder stays and no taskbar
 * height is known.
 */
#include "system.h"

#include <QProcess>

namespace vek::platform {

bool startProgram(const QString& path)
{
    return QProcess::startDetached(path, {});
}

void enterWorkingFolder() {}

std::optional<int> shellTaskbarHeight()
{
    return std::nullopt;
}

} // namespace vek::platform
