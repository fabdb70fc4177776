// The update service from the outside, for the checks and the benchmark under Wine
// (scripts/windows-tests.sh, bench/service_upgrade.sh):
//   vek_updprobe call <request>          asks the service as p_vekupd does ("info", "upgrade"); prints
//                                        each message it sends and, last, "ms <milliseconds>"
//   vek_updprobe direct <folder> <ip>    does the same upgrade in this process, as p_vekupd does where
//                                        no service is installed, for the client of <folder> with <ip>
//                                        as the registry's address; prints the result and "ms …"
//   vek_updprobe svcsd <service>         prints the service's access list in the SDDL form
//   vek_updprobe svcstate <service>      prints "running", "stopped", another state's number, or "none"
//   vek_updprobe addroot <certificate>   adds a DER certificate to the machine's trusted roots

#include "serviceclient.h"
#include "serviceprotocol.h"
#include "upgradejob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <string>

#include <windows.h>

#include <sddl.h>
#include <wincrypt.h>

using namespace vekupd::service;

namespace {

void print(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("call")) {
        QElapsedTimer t;
        t.start();
        QString error;
        const QJsonObject r = call(args[2], [](const QJsonObject& m) { print(line(m)); }, &error);
        if (r.isEmpty()) {
            print("error " + error.toUtf8() + "\n");
            return 1;
        }
        print(line(r) + "ms " + QByteArray::number(t.elapsed()) + "\n");
        return 0;
    }
    if (args.size() == 4 && args[1] == QLatin1String("direct")) {
        QElapsedTimer t;
        t.start();
        JobContext c;
        c.folder = args[2];
        c.userIp = args[3];
        c.send = [](const QJsonObject& m) { print(line(m)); };
        runJob(QStringLiteral("upgrade"), c);
        print("ms " + QByteArray::number(t.elapsed()) + "\n");
        return 0;
    }
    if (args.size() == 3 && (args[1] == QLatin1String("svcsd") || args[1] == QLatin1String("svcstate"))) {
        SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        const std::wstring name = args[2].toStdWString();
        SC_HANDLE service = scm ? ::OpenServiceW(scm, name.c_str(), READ_CONTROL | SERVICE_QUERY_STATUS) : nullptr;
        if (!service) {
            print("none\n");
            return 1;
        }
        if (args[1] == QLatin1String("svcstate")) {
            SERVICE_STATUS s{};
            ::QueryServiceStatus(service, &s);
            print(s.dwCurrentState == SERVICE_RUNNING   ? "running\n"
                  : s.dwCurrentState == SERVICE_STOPPED ? "stopped\n"
                                                        : QByteArray::number(uint(s.dwCurrentState)) + "\n");
        } else {
            BYTE buffer[4096];
            DWORD needed = 0;
            wchar_t* text = nullptr;
            if (::QueryServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, buffer, sizeof buffer, &needed) &&
                ::ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                      &text, nullptr))
                print(QString::fromWCharArray(text).toUtf8() + "\n");
            else
                print("error " + QByteArray::number(uint(::GetLastError())) + "\n");
            ::LocalFree(text);
        }
        ::CloseServiceHandle(service);
        ::CloseServiceHandle(scm);
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("addroot")) {
        QFile f(args[2]);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray der = f.readAll();
        HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        const bool ok = store && ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                                     reinterpret_cast<const BYTE*>(der.constData()),
                                                                     DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        if (store)
            ::CertCloseStore(store, 0);
        return ok ? 0 : 1;
    }
    std::fputs("usage: vek_updprobe call|direct|svcsd|svcstate|addroot ...\n", stderr);
    return 2;
}
