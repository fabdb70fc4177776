#include "platform/workfile.h"

#include <qt_windows.h>

#include <string>

namespace vek::platform {

namespace {

bool refuse(const QString& name, const QString& reason)
{
    reportUnwrittenFile(name, reason);
    return false;
}

QString systemError(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("错误 %1").arg(error);
    if (text)
        LocalFree(text);
    return message;
}

} // namespace

// The working folder is the client's program folder, which only administrators may write: its owner is
// not checked here. The name itself is opened without following a reparse point (a symbolic link or a
// junction is opened as itself and then refused), and only a disk file is written.
bool writeWorkingFile(const QString& name, const QByteArray& bytes)
{
    const std::wstring path = name.toStdWString();
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return refuse(name, QStringLiteral("中的 %1 无法打开：%2").arg(name, systemError(GetLastError())));
    BY_HANDLE_FILE_INFORMATION info{};
    QString reason;
    if (GetFileType(h) != FILE_TYPE_DISK)
        reason = QStringLiteral("中的 %1 不是普通文件").arg(name);
    else if (!GetFileInformationByHandle(h, &info))
        reason = QStringLiteral("中的 %1 无法读取：%2").arg(name, systemError(GetLastError()));
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        reason = QStringLiteral("中的 %1 是符号链接").arg(name);
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        reason = QStringLiteral("中的 %1 不是普通文件").arg(name);
    else if (!SetEndOfFile(h)) // the file pointer stands at the start: the old content goes
        reason = QStringLiteral("中的 %1 无法写入：%2").arg(name, systemError(GetLastError()));
    qsizetype done = 0;
    while (reason.isEmpty() && done < bytes.size()) {
        const DWORD chunk = DWORD(qMin<qsizetype>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(h, bytes.constData() + done, chunk, &written, nullptr) || written == 0)
            reason = QStringLiteral("中的 %1 无法写入：%2").arg(name, systemError(GetLastError()));
        done += qsizetype(written);
    }
    CloseHandle(h);
    return reason.isEmpty() ? true : refuse(name, reason);
}

} // namespace vek::platform
