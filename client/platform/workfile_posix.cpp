#include "platform/workfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::platform {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool refuse(const QString& name, const QString& reason)
{
    reportUnwrittenFile(name, reason);
    return false;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at `name` in the folder, for a refusal: a link, something else than a regular file, or
// the system's reason.
QString whatStandsThere(int dir, const QByteArray& name, const QString& shownName, int error)
{
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("中的 %1 是符号链接").arg(shownName);
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("中的 %1 不是普通文件").arg(shownName);
    }
    return QStringLiteral("中的 %1 无法打开：%2").arg(shownName, systemError(error));
}

} // namespace

bool writeWorkingFile(const QString& name, const QByteArray& bytes)
{
    const QByteArray encoded = QFile::encodeName(name);
    const Descriptor dir{::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0)
        return refuse(name, QStringLiteral("无法打开：%1").arg(systemError(errno)));
    struct stat st {};
    if (::fstat(dir.fd, &st) != 0)
        return refuse(name, QStringLiteral("无法读取：%1").arg(systemError(errno)));
    if (st.st_uid != ::geteuid())
        return refuse(name, QStringLiteral("属于其他用户"));
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(name, QStringLiteral("其他用户可写入"));

    // Not truncated on opening: what the name holds is looked at first. O_NONBLOCK keeps a FIFO
    // without a reader from holding the open.
    const Descriptor file{::openat(dir.fd, encoded.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644)};
    if (file.fd < 0)
        return refuse(name, whatStandsThere(dir.fd, encoded, name, errno));
    if (::fstat(file.fd, &st) != 0)
        return refuse(name, QStringLiteral("中的 %1 无法读取：%2").arg(name, systemError(errno)));
    if (!S_ISREG(st.st_mode))
        return refuse(name, QStringLiteral("中的 %1 不是普通文件").arg(name));
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(file.fd, 0) != 0)
        return refuse(name, QStringLiteral("中的 %1 无法写入：%2").arg(name, systemError(errno)));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return refuse(name, QStringLiteral("中的 %1 无法写入：%2").arg(name, systemError(errno)));
        done += n;
    }
    return true;
}

} // namespace vek::platform
