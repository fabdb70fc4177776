/*
 * Reaches the update service through the service manager and its named pipe. call() connects to
 * the pipe, starting the service once if it does not run, and checks that the pipe's server
 * process is the service's own. It then writes one request line and reads newline-separated
 * messages, passing each one to onProgress until a result event arrives, which it returns.
 */
#include "serviceclient.h"

#include "serviceprotocol.h"

#include <QElapsedTimer>
#include <QThread>

#include <qt_windows.h>

namespace vekupd::service {

namespace {

// Closes the held handle on scope exit, so every early return in call() releases both the manager
// and the service.
struct ScHandle {
    SC_HANDLE h = nullptr;
    ~ScHandle()
    {
        if (h)
            ::CloseServiceHandle(h);
    }
};

QString lastError()
{
    return qt_error_string(int(::GetLastError()));
}

// The service's process, 0 when it does not run.
DWORD serviceProcess(SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &needed))
        return 0;
    // Only a running service yields its pid; while it is starting or stopping this is 0.
    return status.dwCurrentState == SERVICE_RUNNING ? status.dwProcessId : 0;
}

} // namespace

bool installed()
{
    ScHandle scm{::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    if (!scm.h)
        return false;
    ScHandle service{::OpenServiceW(scm.h, kServiceName, SERVICE_QUERY_STATUS)};
    // A service this user may not even query is there all the same.
    return service.h || ::GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

QJsonObject call(const QString& request, const std::function<void(const QJsonObject&)>& onProgress, QString* error)
{
    ScHandle scm{::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
    ScHandle service{scm.h ? ::OpenServiceW(scm.h, kServiceName, SERVICE_START | SERVICE_QUERY_STATUS) : nullptr};
    if (!service.h) {
        *error = QStringLiteral("无法打开升级服务：%1").arg(lastError());
        return {};
    }
    // Started on demand: it ends itself when nobody has asked it anything for a while.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    bool started = false;
    QElapsedTimer waited;
    waited.start();
    // Retries for up to 30 s. A busy pipe is waited on for 2 s; any other failure starts the
    // service at most once and then polls every 100 ms.
    while (pipe == INVALID_HANDLE_VALUE) {
        // Identification only: the service learns who asks, and cannot act as the caller.
        pipe = ::CreateFileW(kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        const DWORD why = ::GetLastError();
        if (waited.elapsed() > 30000) {
            *error = QStringLiteral("升级服务没有应答：%1").arg(qt_error_string(int(why)));
            return {};
        }
        if (why == ERROR_PIPE_BUSY) {
            ::WaitNamedPipeW(kPipeName, 2000);
            continue;
        }
        // started keeps this call to one start request while the service is still making its pipe.
        if (!started && serviceProcess(service.h) == 0) {
            if (!::StartServiceW(service.h, 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
                *error = QStringLiteral("无法启动升级服务：%1").arg(lastError());
                return {};
            }
            started = true;
        }
        QThread::msleep(100);
    }
    // Only the service's own process may answer: a pipe of the same name that another program made
    // first would otherwise tell the updater anything.
    ULONG server = 0;
    const DWORD servicePid = serviceProcess(service.h);
    // When either pid cannot be told, the check is skipped and the pipe is used as it is.
    if (::GetNamedPipeServerProcessId(pipe, &server) && servicePid != 0 && server != servicePid) {
        ::CloseHandle(pipe);
        *error = QStringLiteral("升级服务的管道不是升级服务打开的（进程 %1，服务是进程 %2）").arg(server).arg(servicePid);
        return {};
    }

    QJsonObject result;
    const QByteArray out = line({{QStringLiteral("request"), request}});
    DWORD written = 0;
    if (!::WriteFile(pipe, out.constData(), DWORD(out.size()), &written, nullptr) || written != DWORD(out.size())) {
        *error = QStringLiteral("无法向升级服务发送请求：%1").arg(lastError());
        ::CloseHandle(pipe);
        return {};
    }
    QByteArray pending;
    char buffer[65536];
    // A line may span several reads, and one read may hold several lines. The first result event
    // is returned; every other object goes to onProgress, an unparsable line as an empty object.
    for (;;) {
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QJsonObject message = parseLine(pending.left(nl));
            pending.remove(0, nl + 1);
            if (message.value(QStringLiteral("event")).toString() == QLatin1String("result")) {
                ::CloseHandle(pipe);
                return message;
            }
            if (onProgress)
                onProgress(message);
        }
        // Only an unfinished line remains here; past kMaxLine bytes of it, the call gives up.
        if (pending.size() > kMaxLine) {
            *error = QStringLiteral("升级服务的应答过长");
            break;
        }
        DWORD n = 0;
        if (!::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) {
            *error = QStringLiteral("升级服务中断了连接：%1").arg(lastError());
            break;
        }
        pending.append(buffer, qsizetype(n));
    }
    ::CloseHandle(pipe);
    // result is never filled, so every break returns an empty object with *error set.
    return result;
}

} // namespace vekupd::service
