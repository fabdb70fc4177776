#include "runtimefolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::platform {

namespace {

QString fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return {};
}

QString userName()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

} // namespace

QString runtimeFolder(QString* error, QString* candidate)
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool fallback = folder.isEmpty();
    if (fallback)
        folder = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    folder = QDir::cleanPath(folder);
    if (candidate)
        *candidate = folder;
    const QByteArray native = QFile::encodeName(folder);
    // A missing folder is made for this user alone, as Qt makes it; one that exists already, whoever
    // made it, is checked below like any other.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(error, QStringLiteral("无法创建运行时文件夹 %1：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    // The folder that the session names may be reached through a link; the fallback, in a folder
    // that everyone writes, must be the folder itself.
    const int rc = fallback ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st);
    if (rc != 0)
        return fail(error, QStringLiteral("运行时文件夹 %1：%2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return fail(error, QStringLiteral("运行时文件夹 %1 不是文件夹").arg(folder));
    if (st.st_uid != ::getuid())
        return fail(error, QStringLiteral("运行时文件夹 %1 不属于当前用户").arg(folder));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return fail(error, QStringLiteral("运行时文件夹 %1 其他用户也可写入").arg(folder));
    return folder;
}

} // namespace vek::platform
