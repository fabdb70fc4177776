#include "system.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <string>

namespace vek::platform {

bool startProgram(const QString& path)
{
    // WinExec's start with the wide call: WinExec takes the command line in the ANSI code page, which
    // cannot spell a folder named in characters outside it. The program is named on its own (no
    // search along the path) and quoted on the command line, so that a folder with blanks stays one
    // word; it starts in this process's working folder with the show state SW_RESTORE.
    const std::wstring program = QDir::toNativeSeparators(path).toStdWString();
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_RESTORE;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return false;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

void enterWorkingFolder()
{
    ::SetCurrentDirectoryW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).utf16()));
}

std::optional<int> shellTaskbarHeight()
{
    HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT r{};
    if (!tray || !::GetWindowRect(tray, &r) || r.bottom <= r.top)
        return std::nullopt;
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Only a taskbar along the bottom edge lifts the pop-up; one at the side or top leaves it on the edge.
    if (r.bottom < screenHeight || r.top <= 0)
        return 0;
    return int(r.bottom - r.top);
}

} // namespace vek::platform
