// vek_updsvc: the update service of a workstation's installation. It runs as the system account,
// started on demand by p_vekupd through the service manager, and installs the client stored in the
// main database over P_vekclient.exe of its own folder, which the workstation's users may not change.
// p_vekupd asks over the named pipe of serviceprotocol.h; the work itself is upgradejob.h's. Every
// request is written to %ProgramData%\Vekora\update.log. The service ends itself when nobody has
// asked anything for two minutes.

#include "serviceprotocol.h"
#include "upgradejob.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <qt_windows.h>

#include <sddl.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>
#include <string>

using namespace vekupd::service;

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
constexpr DWORD kIdleMs = 120000;
constexpr DWORD kIoMs = 30000;

void setState(DWORD state)
{
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    s.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    s.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
    ::SetServiceStatus(g_status, &s);
}

DWORD WINAPI control(DWORD code, DWORD, void*, void*)
{
    if (code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_SHUTDOWN) {
        setState(SERVICE_STOP_PENDING);
        ::SetEvent(g_stop);
        return NO_ERROR;
    }
    return code == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

QString wide(const wchar_t* text)
{
    return QString::fromWCharArray(text);
}

// --- the log ------------------------------------------------------------------------------------

QString programData()
{
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = wide(path);
    ::CoTaskMemFree(path);
    return folder;
}

void writeLog(const QString& line)
{
    const QString folder = programData() + QStringLiteral("\\Vekora");
    ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder.utf16()), nullptr);
    const QString path = folder + QStringLiteral("\\update.log");
    // The folder is the installer's, closed to users; a link put there all the same is not followed.
    HANDLE f = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(f, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        ::GetFileType(f) == FILE_TYPE_DISK) {
        const QByteArray bytes = line.toUtf8() + "\r\n";
        DWORD written = 0;
        ::WriteFile(f, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    }
    ::CloseHandle(f);
}

// --- what the request needs of Windows ----------------------------------------------------------

QString registryString(const wchar_t* key, const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return {};
    return wide(buffer);
}

QString fileVersion(const QString& path)
{
    const auto* p = reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16());
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(p, &ignored);
    if (size == 0)
        return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::GetFileVersionInfoW(p, 0, size, data.data()) ||
        !::VerQueryValueW(data.constData(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof *info)
        return {};
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(info->dwFileVersionMS))
        .arg(LOWORD(info->dwFileVersionMS))
        .arg(HIWORD(info->dwFileVersionLS))
        .arg(LOWORD(info->dwFileVersionLS));
}

// "" when `path` carries a valid Authenticode signature whose signer is `publisher` (the subject's
// common name, or the certificate's SHA-1 thumbprint in hexadecimal), else why not.
QString verifySignature(const QString& path, const QString& publisher)
{
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    // The plant's network has no way to the certificate authorities' revocation lists.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG trust = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    QString why;
    if (trust != ERROR_SUCCESS) {
        why = QStringLiteral("签名无效或不受信任（0x%1）").arg(quint32(trust), 8, 16, QLatin1Char('0'));
    } else {
        CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR* signer = provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        const CERT_CONTEXT* cert = signer && signer->csCertChain > 0 ? signer->pasCertChain[0].pCert : nullptr;
        if (!cert) {
            why = QStringLiteral("找不到签名者的证书");
        } else {
            wchar_t name[512] = {};
            ::CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
            BYTE hash[20];
            DWORD hashSize = sizeof hash;
            QString thumbprint;
            if (::CertGetCertificateContextProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &hashSize))
                thumbprint = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(hash), int(hashSize)).toHex());
            const QString signerName = wide(name);
            QString wanted = publisher.trimmed();
            wanted.remove(QLatin1Char(' '));
            if (signerName != publisher.trimmed() && thumbprint.compare(wanted, Qt::CaseInsensitive) != 0)
                why = QStringLiteral("签名者是 “%1”（%2）").arg(signerName, thumbprint);
        }
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return why;
}

// The account of the pipe's client, "DOMAIN\name", or "?" when it cannot be told.
QString clientAccount(HANDLE pipe)
{
    if (!::ImpersonateNamedPipeClient(pipe))
        return QStringLiteral("?");
    QString account = QStringLiteral("?");
    HANDLE token = nullptr;
    if (::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        BYTE buffer[512];
        DWORD size = 0;
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
            PSID sid = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
            wchar_t name[256], domain[256];
            DWORD nameSize = 256, domainSize = 256;
            SID_NAME_USE use;
            if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
                account = wide(domain) + QLatin1Char('\\') + wide(name);
            } else {
                wchar_t* text = nullptr;
                if (::ConvertSidToStringSidW(sid, &text))
                    account = wide(text);
                ::LocalFree(text);
            }
        }
        ::CloseHandle(token);
    }
    ::RevertToSelf();
    return account;
}

// --- the pipe -------------------------------------------------------------------------------------

// Waits for an overlapped operation on the pipe, or for the service to be stopped.
bool finishIo(HANDLE pipe, OVERLAPPED& o, BOOL started, DWORD* transferred, DWORD timeoutMs)
{
    if (!started && ::GetLastError() != ERROR_IO_PENDING)
        return false;
    HANDLE waits[2] = {o.hEvent, g_stop};
    if (::WaitForMultipleObjects(2, waits, FALSE, timeoutMs) != WAIT_OBJECT_0) {
        ::CancelIo(pipe);
        ::GetOverlappedResult(pipe, &o, transferred, TRUE);
        return false;
    }
    return ::GetOverlappedResult(pipe, &o, transferred, FALSE);
}

bool writeAll(HANDLE pipe, const QByteArray& bytes)
{
    OVERLAPPED o{};
    o.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD n = 0;
    const BOOL started = ::WriteFile(pipe, bytes.constData(), DWORD(bytes.size()), nullptr, &o);
    const bool ok = finishIo(pipe, o, started, &n, kIoMs) && n == DWORD(bytes.size());
    ::CloseHandle(o.hEvent);
    return ok;
}

// One request's line, at most kMaxLine bytes; "" when none came in time.
QByteArray readRequest(HANDLE pipe)
{
    QByteArray pending;
    char buffer[4096];
    OVERLAPPED o{};
    o.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (!pending.contains('\n') && pending.size() < 4096) {
        ::ResetEvent(o.hEvent);
        DWORD n = 0;
        const BOOL started = ::ReadFile(pipe, buffer, sizeof buffer, nullptr, &o);
        if (!finishIo(pipe, o, started, &n, kIoMs) || n == 0)
            break;
        pending.append(buffer, qsizetype(n));
    }
    ::CloseHandle(o.hEvent);
    const qsizetype nl = pending.indexOf('\n');
    return nl < 0 ? QByteArray() : pending.left(nl);
}

void serve(HANDLE pipe)
{
    // A pipe's client can be told only once something has been read from it.
    const QJsonObject asked = parseLine(readRequest(pipe));
    const QString user = clientAccount(pipe);
    const QString request = asked.value(QStringLiteral("request")).toString();
    JobContext context;
    context.folder = QCoreApplication::applicationDirPath();
    context.userIp = registryString(L"SOFTWARE\\VEK", L"ip");
    context.send = [pipe](const QJsonObject& message) { writeAll(pipe, line(message)); };
    context.verifySignature = verifySignature;
    context.fileVersion = fileVersion;
    const JobRecord record = runJob(request, context);
    const QDateTime now = QDateTime::currentDateTime();
    writeLog(logLine(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate), user, record));
    ::FlushFileBuffers(pipe);
}

HANDLE makePipe(bool first)
{
    // The system and administrators, and the users logged on at this machine (at its screen or by
    // remote desktop); nobody over the network.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;IU)",
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES sa{sizeof sa, descriptor, FALSE};
    const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    HANDLE pipe = ::CreateNamedPipeW(kPipeName, open, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, 65536, 65536, 0, &sa);
    ::LocalFree(descriptor);
    return pipe;
}

void WINAPI serviceMain(DWORD, wchar_t**)
{
    g_status = ::RegisterServiceCtrlHandlerExW(kServiceName, control, nullptr);
    if (!g_status)
        return;
    g_stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    setState(SERVICE_START_PENDING);
    bool first = true;
    setState(SERVICE_RUNNING);
    for (;;) {
        // A pipe of this name that someone else made first is never served: the service ends.
        HANDLE pipe = makePipe(first);
        if (pipe == INVALID_HANDLE_VALUE) {
            writeLog(QDateTime::currentDateTime().toString(Qt::ISODate) +
                     QStringLiteral("\tservice\tcannot make the pipe: ") + qt_error_string(int(::GetLastError())));
            break;
        }
        first = false;
        OVERLAPPED o{};
        o.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD ignored = 0;
        bool connected = ::ConnectNamedPipe(pipe, &o);
        if (!connected) {
            const DWORD why = ::GetLastError();
            connected = why == ERROR_PIPE_CONNECTED;
            if (why == ERROR_IO_PENDING) {
                ::SetLastError(ERROR_IO_PENDING);
                connected = finishIo(pipe, o, FALSE, &ignored, kIdleMs);
            }
        }
        ::CloseHandle(o.hEvent);
        if (connected)
            serve(pipe);
        ::DisconnectNamedPipe(pipe);
        ::CloseHandle(pipe);
        if (!connected)
            break; // idle, or stopped
    }
    setState(SERVICE_STOPPED);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName), serviceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table)) {
        std::fputs("vek_updsvc runs as the Windows service VekoraUpdate, which the installer registers.\n", stderr);
        return 2;
    }
    return 0;
}
