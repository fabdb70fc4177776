// The Windows side of the platform services as one small program, for the checks under Wine
// (scripts/windows-tests.sh):
//   vek_winprobe getfilever <file>     prints the file version ("" when there is none)
//   vek_winprobe sessionend <file>     shows a window and watches the end of the session: writes
//                                      "ready" to <file>, and "ended" once the session ends; the
//                                      teardown then removes the window and the program ends
//   vek_winprobe gbk <hex bytes>       prints the text the datagram reader makes of the bytes, as
//                                      UTF-8 hex (the reader's limit of 1024 bytes applies)
//   vek_winprobe rect <title>          prints the outer rectangle of the visible top-level window
//                                      with that title as "x y width height" ("" when there is none)
//   vek_winprobe screen                prints the screen's width and height and the height of the
//                                      taskbar ("Shell_TrayWnd"; 0 when there is none)
//   vek_winprobe workarea              prints the work area of the primary screen as "x y width height"
//   vek_winprobe regvalue <key> <name> prints the string value <name> of HKEY_LOCAL_MACHINE\<key>
//                                      (exit code 1 when there is none)
//   vek_winprobe dacl file|key <name> prints the access list of a file or folder, or of a key named
//                                      as "MACHINE\SOFTWARE\VEK", in the SDDL form
//   vek_winprobe post <title> <msg>    posts the window message <msg> to the top-level window with
//                                      that title; exit code 1 when there is none
//   vek_winprobe visible <title>       prints 1 when the top-level window with that title is visible
//   vek_winprobe run <dir> <command>   starts the command line as the shell starts a Run value (no
//                                      program named apart from it) in the working folder <dir>
//   vek_winprobe acp <text>            prints the ANSI code page the programs run with and 1 when
//                                      <text> can be written in it, else 0
//   vek_winprobe prompt <client>       runs one tick of the periodic version check against the databases
//                                      of the settings, with the version of the program file <client> as
//                                      the running client's, and stays while the upgrade prompt it
//                                      opens is up (exit code 1 when none came up)

#include "U_sjts.h"
#include "core/U_datamodule.h"
#include "core/datagram.h"
#include "core/db/vekerror.h"
#include "core/settings.h"
#include "platform/fileversion.h"
#include "platform/sessionend.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <string>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

HWND topLevel(const QString& title)
{
    return ::FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title.utf16()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("getfilever")) {
        std::printf("%s\n", vek::platform::getfilever(args[2]).toUtf8().constData());
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("gbk")) {
        const QByteArray bytes = QByteArray::fromHex(args[2].toLatin1());
        std::printf("%s\n", vek::notices::fromGbk(bytes, vek::notices::kTextLimit).toUtf8().toHex().constData());
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("rect")) {
        RECT r{};
        if (HWND w = topLevel(args[2]); w && ::IsWindowVisible(w) && ::GetWindowRect(w, &r))
            std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("screen")) {
        RECT r{};
        HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
        const long taskbar = tray && ::GetWindowRect(tray, &r) ? r.bottom - r.top : 0;
        std::printf("%d %d %ld\n", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), taskbar);
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("workarea")) {
        RECT r{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("regvalue")) {
        wchar_t buffer[2048];
        DWORD size = sizeof buffer;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, args[2].toStdWString().c_str(), args[3].toStdWString().c_str(),
                           RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
            return 1;
        std::printf("%s\n", QString::fromWCharArray(buffer).toUtf8().constData());
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("dacl")) {
        std::wstring name = args[3].toStdWString();
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        PACL dacl = nullptr;
        if (::GetNamedSecurityInfoW(name.data(), args[2] == QLatin1String("key") ? SE_REGISTRY_KEY : SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
            return 1;
        wchar_t* text = nullptr;
        if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                  &text, nullptr))
            std::printf("%s\n", QString::fromWCharArray(text).toUtf8().constData());
        ::LocalFree(text);
        ::LocalFree(descriptor);
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("post")) {
        HWND w = topLevel(args[2]);
        return w && ::PostMessageW(w, args[3].toUInt(), 0, 0) ? 0 : 1;
    }
    if (args.size() == 3 && args[1] == QLatin1String("visible")) {
        HWND w = topLevel(args[2]);
        std::printf("%d\n", w && ::IsWindowVisible(w) ? 1 : 0);
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("run")) {
        std::wstring commandLine = args[3].toStdWString();
        const std::wstring folder = args[2].toStdWString();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                              &process))
            return 1;
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("acp")) {
        const UINT acp = ::GetACP();
        const std::wstring text = args[2].toStdWString();
        BOOL lossy = FALSE;
        // UTF-8 writes any text (and takes neither the flag nor the question).
        const bool fits = acp == CP_UTF8 || (::WideCharToMultiByte(acp, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()),
                                                                   nullptr, 0, nullptr, &lossy) > 0 &&
                                             !lossy);
        std::printf("%u %d\n", acp, fits ? 1 : 0);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("prompt")) {
        try {
            vek::TDataModule1 dm(vek::Settings::load());
            dm.setExecutablePath(args[2]);
            vek::VersionCheck check(dm);
            check.tick();
            while (check.checking())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (!check.prompt())
                return 1;
            const int code = app.exec();
            delete check.prompt();
            return code;
        } catch (const vek::VekError& e) {
            std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
            return 1;
        }
    }
    if (args.size() == 3 && args[1] == QLatin1String("sessionend")) {
        const QString path = args[2];
        auto* window = new QWidget;
        window->setWindowTitle(QStringLiteral("vek_winprobe"));
        window->resize(200, 100);
        window->show();
        vek::platform::watchSessionEnd([&] {
            // The teardown runs before the message is answered: the file says so before Windows
            // may end the process.
            delete window;
            writeFile(path, "ended");
            app.quit();
        });
        writeFile(path, "ready");
        return app.exec();
    }
    std::fprintf(stderr, "usage: vek_winprobe getfilever <file> | sessionend <file> | gbk <hex> | rect <title> | screen\n"
                         "       | workarea | regvalue <key> <name> | dacl file|key <name> | post <title> <message>\n"
                         "       | visible <title>\n"
                         "       | run <dir> <command> | acp <text> | prompt <client>\n");
    return 2;
}
