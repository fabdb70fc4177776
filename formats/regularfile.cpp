/*
 * Opens and reads a file only when it is a regular file no larger than a given bound, and says why
 * when it refuses. On Unix the path is stat'ed, opened non-blocking, then fstat'ed, so the checks
 * also apply to whatever the descriptor really names. Elsewhere QFileInfo checks the path, and the
 * opened QFile is checked again. readRegularFile builds on openRegularFile, and every failure
 * passes through refuse.
 */
#include "regularfile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vek::formats {

namespace {

// Sets *error only when a pointer was given, and returns Refused unless the caller passes another
// state such as Missing.
FileState refuse(QString* error, const QString& why, FileState state = FileState::Refused)
{
    if (error)
        *error = why;
    return state;
}

QString tooLarge(qint64 size, qint64 maxBytes)
{
    return QStringLiteral("文件过大（%1 字节，最多 %2 字节）").arg(size).arg(maxBytes);
}

#ifdef Q_OS_UNIX
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The folder test comes first so a folder gets its own message rather than the general one. The
// size is compared only for regular files; Missing cannot arise here because stat succeeded.
FileState checkStat(const struct stat& st, qint64 maxBytes, QString* error)
{
    if (S_ISDIR(st.st_mode))
        return refuse(error, QStringLiteral("是文件夹，不是普通文件"));
    if (!S_ISREG(st.st_mode))
        return refuse(error, QStringLiteral("不是普通文件"));
    if (st.st_size > maxBytes)
        return refuse(error, tooLarge(st.st_size, maxBytes));
    return FileState::Read;
}
#else
FileState checkInfo(const QFileInfo& info, qint64 maxBytes, QString* error)
{
    if (!info.exists())
        return refuse(error, QStringLiteral("文件不存在"), FileState::Missing);
    if (info.isDir())
        return refuse(error, QStringLiteral("是文件夹，不是普通文件"));
    if (!info.isFile())
        return refuse(error, QStringLiteral("不是普通文件"));
    if (info.size() > maxBytes)
        return refuse(error, tooLarge(info.size(), maxBytes));
    return FileState::Read;
}
#endif

} // namespace

FileState checkRegularFile(const QString& path, qint64 maxBytes, QString* error)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int e = errno;
        // ENOENT, or ENOTDIR (a component of the path is not a folder), means nothing is at the
        // path; any other error, such as EACCES, is a refusal.
        return refuse(error, systemError(e), e == ENOENT || e == ENOTDIR ? FileState::Missing : FileState::Refused);
    }
    return checkStat(st, maxBytes, error);
#else
    return checkInfo(QFileInfo(path), maxBytes, error);
#endif
}

FileState openRegularFile(const QString& path, qint64 maxBytes, QFile* file, QString* error)
{
#ifdef Q_OS_UNIX
    // Looked at before the open: opening a FIFO for reading waits for a writer, even non-blocking
    // opens of some devices have effects.
    if (const FileState s = checkRegularFile(path, maxBytes, error); s != FileState::Read)
        return s;
    int fd;
    // Retried when a signal interrupts the open. O_NOCTTY keeps a terminal device from becoming
    // the controlling terminal, and O_CLOEXEC keeps the descriptor out of child processes.
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int e = errno;
        return refuse(error, systemError(e), e == ENOENT ? FileState::Missing : FileState::Refused);
    }
    struct stat st {};
    // fstat looks at the opened object, which may differ from what stat saw if the path was
    // replaced between the two calls.
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return refuse(error, systemError(e));
    }
    if (const FileState s = checkStat(st, maxBytes, error); s != FileState::Read) {
        ::close(fd);
        return s;
    }
    // Reads go on blocking as for any regular file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // On success QFile owns the descriptor (AutoCloseHandle); on failure it is closed here, so no
    // path leaves it open.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(error, file->errorString());
    }
    return FileState::Read;
#else
    if (const FileState s = checkInfo(QFileInfo(path), maxBytes, error); s != FileState::Read)
        return s;
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly))
        return refuse(error, file->errorString());
    // Once open the handle names what was checked, or something that replaced it meanwhile.
    if (file->isSequential() || file->size() > maxBytes) {
        // A sequential device has no size to trust, so it is refused as not a regular file; the
        // file is closed before returning.
        const QString why = file->isSequential() ? QStringLiteral("不是普通文件") : tooLarge(file->size(), maxBytes);
        file->close();
        return refuse(error, why);
    }
    return FileState::Read;
#endif
}

FileState readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    // Cleared first so that *bytes is empty on every result other than Read.
    bytes->clear();
    QFile f;
    if (const FileState s = openRegularFile(path, maxBytes, &f, error); s != FileState::Read)
        return s;
    // The file may have grown since it was looked at: never more than the bound is read.
    QByteArray data = f.read(maxBytes + 1);
    if (f.error() != QFileDevice::NoError)
        return refuse(error, f.errorString());
    // One byte past the bound was requested: with a 16 MiB bound, a file that grew to 16 MiB + 10
    // yields 16 MiB + 1 bytes and is refused.
    if (data.size() > maxBytes)
        return refuse(error, tooLarge(data.size(), maxBytes));
    *bytes = std::move(data);
    return FileState::Read;
}

} // namespace vek::formats
