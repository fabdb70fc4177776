#include "platform/workfile.h"

#include <QDir>
#include <QMutex>
#include <QSet>

#include <cstdio>

namespace vek::platform {

void reportUnwrittenFile(const QString& name, const QString& reason)
{
    // A file refused again for the same reason in the same folder is not told again.
    static QMutex lock;
    static QSet<QString> reported;
    const QString line = QStringLiteral("未写入 %1：工作文件夹 %2 %3\n").arg(name, QDir::toNativeSeparators(QDir::currentPath()), reason);
    {
        const QMutexLocker locker(&lock);
        if (reported.contains(line))
            return;
        reported.insert(line);
    }
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace vek::platform
