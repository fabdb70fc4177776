/*
 * Writes a program file so that it is never seen half written. The bytes go to a hidden temporary
 * file beside the target, which is made executable and only then renamed over it. Staging and
 * committing are separate calls so that a caller can inspect the staged file in between. After
 * staging, the caller must either commit or discard, because staging turns off automatic removal.
 * A successful commit also deletes temporaries with the same name pattern.
 */
#include "programfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <memory>
#include <system_error>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace vekupd {

QString stageProgramFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo target(path);
    // The temporary sits in the target's own folder so the rename stays on one file system; for
    // example, /opt/app/client stages as /opt/app/.client.XXXXXX, with the X's replaced by random
    // characters.
    QTemporaryFile tmp(target.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        *error = QStringLiteral("无法在 %1 中创建临时文件：%2").arg(QDir::toNativeSeparators(target.absolutePath()), tmp.errorString());
        return {};
    }
    qsizetype done = 0;
    // A write may accept fewer bytes than asked, so this loops; a count of zero or less is a
    // failure, after which the destructor still removes the file because autoRemove is on until
    // the end.
    while (done < bytes.size()) {
        const qint64 n = tmp.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *error = QStringLiteral("写入 %1 失败（已写 %2 / %3 字节）：%4")
                         .arg(QDir::toNativeSeparators(tmp.fileName()))
                         .arg(done)
                         .arg(bytes.size())
                         .arg(tmp.errorString());
            return {};
        }
        done += n;
    }
    if (!tmp.flush()) {
        *error = QStringLiteral("写入 %1 失败：%2").arg(QDir::toNativeSeparators(tmp.fileName()), tmp.errorString());
        return {};
    }
    // The owner gets read, write and execute; group and others get read and execute.
    const auto exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!tmp.setPermissions(exec)) {
        *error = QStringLiteral("无法设置 %1 的执行权限：%2").arg(QDir::toNativeSeparators(tmp.fileName()), tmp.errorString());
        return {};
    }
    // Kept when this object goes; its handle is closed then too (Windows moves no open file).
    tmp.setAutoRemove(false);
    return tmp.fileName();
}

void discardProgramFile(const QString& staged)
{
    if (!staged.isEmpty())
        QFile::remove(staged);
}

bool commitProgramFile(const QString& staged, const QString& path, QString* error)
{
#ifdef Q_OS_WIN
    // The C runtime's rename, which std::filesystem::rename uses here, never replaces an existing file.
    if (!::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(staged).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *error = QStringLiteral("无法替换 %1：%2").arg(QDir::toNativeSeparators(path), qt_error_string(int(::GetLastError())));
        discardProgramFile(staged);
        return false;
    }
#else
    std::error_code ec;
    // On POSIX this replaces an existing file in one atomic step, so readers see either the old
    // program or the new one.
    std::filesystem::rename(std::filesystem::path(staged.toStdU16String()), std::filesystem::path(path.toStdU16String()), ec);
    if (ec) {
        *error = QStringLiteral("无法替换 %1：%2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(ec.message()));
        discardProgramFile(staged);
        return false;
    }
#endif
    // Temporary files of earlier runs that were ended midway (killed, power lost) are of no use any
    // more: the client they were meant to become is in place now.
    const QFileInfo target(path);
    const QDir folder(target.absolutePath());
    // Each '?' matches one character, so this matches the six-character suffixes made from the
    // staging template.
    const QString leftovers = QLatin1Char('.') + target.fileName() + QStringLiteral(".??????");
    for (const QString& name : folder.entryList({leftovers}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(name));
    return true;
}

bool writeProgramFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString staged = stageProgramFile(path, bytes, error);
    if (staged.isEmpty())
        return false;
    return commitProgramFile(staged, path, error);
}

} // namespace vekupd
