// The installer's helper, run by the Windows installer as the system account (the package's deferred
// custom actions; a program rather than a DLL action, which would need the installer's RPC back to
// itself). It lives in Common Files\Vekora, outside the users' reach.
//
//   vek_setup install <program folder>     after the files and the service are in place
//   vek_setup settings <program folder> <name>=<value>...   the package's public properties
//   vek_setup uninstall <program folder>   before the files go
//
// install: opens HKLM\SOFTWARE\VEK (made when missing) to the workstation's users for reading and
// setting values, which the login needs to remember itself and the server; the program
// folder keeps the rights Windows Installer gives it (administrators change it, users read and run).
// Makes %ProgramData%\Vekora, where the update service and this helper log, the administrators' and the
// system's alone (users read). Lets the workstation's interactive users start the update service
// VekoraUpdate (only administrators may by default). Adds the inbound firewall rule that lets UDP reach
// P_vekclient.exe on the notice port. Exit code: the Windows error of the key's grant, which the login
// cannot do without (the installation then rolls back); every other step is logged and never fatal.
//
// settings: writes vekora.ini in the program folder from the properties given (empty ones are passed
// over): VEKORA_SETTINGS=<a file> is copied first, then each of server, admins, update_host, odbc,
// publisher, catch_up, vek, ServiceCenter, hr, equip replaces its entry. The file keeps the folder's
// rights: users read it, administrators change it.
//
// uninstall: removes the firewall rule. Always exit code 0.
//
// Every step goes to %ProgramData%\Vekora\setup.log.

#include <windows.h>

#include <aclapi.h>
#include <initguid.h> // the firewall's class identifiers are defined here
#include <netfw.h>
#include <sddl.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t kRuleName[] = L"Vekora notices (UDP 2136)";
const long kNoticePort = 2136;

std::wstring g_logPath;

std::wstring programData()
{
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = path;
    ::CoTaskMemFree(path);
    return folder + L"\\Vekora";
}

std::string utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void log(const std::wstring& line)
{
    if (g_logPath.empty())
        return;
    HANDLE f = ::CreateFileW(g_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(f, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        SYSTEMTIME t;
        ::GetLocalTime(&t);
        wchar_t stamp[64];
        std::swprintf(stamp, 64, L"%04u-%02u-%02u %02u:%02u:%02u\t", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
        const std::string bytes = utf8(stamp + line + L"\r\n");
        DWORD written = 0;
        ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    }
    ::CloseHandle(f);
}

std::wstring hex(DWORD code)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lx", static_cast<unsigned long>(code));
    return text;
}

// Sets an object's owner and access list from SDDL, protected from what its parent hands down.
DWORD applyDescriptor(const std::wstring& object, SE_OBJECT_TYPE type, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
        return ::GetLastError();
    PACL dacl = nullptr;
    PSID owner = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    ::GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    ::GetSecurityDescriptorOwner(sd, &owner, &defaulted);
    std::wstring name = object;
    const DWORD error = ::SetNamedSecurityInfoW(name.data(), type,
                                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                    PROTECTED_DACL_SECURITY_INFORMATION,
                                                owner, nullptr, dacl, nullptr);
    ::LocalFree(sd);
    return error;
}

// Adds an inherited grant for BUILTIN\Users to what the object's access list already says.
DWORD grantUsers(wchar_t* object, SE_OBJECT_TYPE type, DWORD rights)
{
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = ::GetNamedSecurityInfoW(object, type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current, nullptr,
                                          &descriptor);
    if (error != ERROR_SUCCESS)
        return error;
    PSID users = nullptr;
    if (!::ConvertStringSidToSidW(L"S-1-5-32-545", &users)) {
        error = ::GetLastError();
        ::LocalFree(descriptor);
        return error;
    }
    EXPLICIT_ACCESSW grant{};
    grant.grfAccessPermissions = rights;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    grant.Trustee.ptstrName = static_cast<wchar_t*>(users);
    PACL updated = nullptr;
    error = ::SetEntriesInAclW(1, &grant, current, &updated);
    if (error == ERROR_SUCCESS)
        error = ::SetNamedSecurityInfoW(object, type, DACL_SECURITY_INFORMATION, nullptr, nullptr, updated, nullptr);
    ::LocalFree(updated);
    ::LocalFree(users);
    ::LocalFree(descriptor);
    return error;
}

DWORD grantKey()
{
    HKEY key = nullptr;
    DWORD error = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEK", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    ::RegCloseKey(key);
    wchar_t name[] = L"MACHINE\\SOFTWARE\\VEK";
    return grantUsers(name, SE_REGISTRY_KEY, KEY_READ | KEY_SET_VALUE);
}

// The service's own access list, with SERVICE_START (RP) for the interactive users besides the usual
// query rights; the system and administrators keep theirs.
DWORD openServiceStart()
{
    SC_HANDLE scm = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!scm)
        return ::GetLastError();
    SC_HANDLE service = ::OpenServiceW(scm, L"VekoraUpdate", READ_CONTROL | WRITE_DAC);
    DWORD error = ERROR_SUCCESS;
    if (!service) {
        error = ::GetLastError();
    } else {
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)(A;;CCLCSWRPLOCRRC;;;IU)"
                L"(A;;CCLCSWLOCRRC;;;SU)",
                SDDL_REVISION_1, &sd, nullptr))
            error = ::GetLastError();
        else if (!::SetServiceObjectSecurity(service, DACL_SECURITY_INFORMATION, sd))
            error = ::GetLastError();
        ::LocalFree(sd);
        ::CloseServiceHandle(service);
    }
    ::CloseServiceHandle(scm);
    return error;
}

// --- the firewall ------------------------------------------------------------------------------------

template <class T>
struct Com {
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
};

HRESULT firewallRules(Com<INetFwRules>& rules)
{
    Com<INetFwPolicy2> policy;
    HRESULT hr = ::CoCreateInstance(CLSID_NetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                    reinterpret_cast<void**>(&policy.p));
    if (SUCCEEDED(hr))
        hr = policy.p->get_Rules(&rules.p);
    return hr;
}

HRESULT removeRule()
{
    Com<INetFwRules> rules;
    HRESULT hr = firewallRules(rules);
    if (SUCCEEDED(hr)) {
        BSTR name = ::SysAllocString(kRuleName);
        hr = rules.p->Remove(name);
        ::SysFreeString(name);
    }
    return hr;
}

HRESULT addRule(const std::wstring& program)
{
    Com<INetFwRules> rules;
    HRESULT hr = firewallRules(rules);
    if (FAILED(hr))
        return hr;
    BSTR name = ::SysAllocString(kRuleName);
    rules.p->Remove(name); // a rule of an earlier installation, perhaps of another folder
    Com<INetFwRule> rule;
    hr = ::CoCreateInstance(CLSID_NetFwRule, nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule),
                            reinterpret_cast<void**>(&rule.p));
    if (SUCCEEDED(hr)) {
        BSTR app = ::SysAllocString(program.c_str());
        BSTR description = ::SysAllocString(L"Notices from colleagues and plant systems reach the Vekora client.");
        wchar_t portText[16];
        std::swprintf(portText, 16, L"%ld", kNoticePort);
        BSTR port = ::SysAllocString(portText);
        const HRESULT steps[] = {
            rule.p->put_Name(name),
            rule.p->put_Description(description),
            rule.p->put_ApplicationName(app),
            rule.p->put_Protocol(NET_FW_IP_PROTOCOL_UDP),
            rule.p->put_LocalPorts(port),
            rule.p->put_Direction(NET_FW_RULE_DIR_IN),
            rule.p->put_Action(NET_FW_ACTION_ALLOW),
            rule.p->put_Profiles(NET_FW_PROFILE2_ALL),
            rule.p->put_Enabled(VARIANT_TRUE),
        };
        for (HRESULT step : steps)
            if (FAILED(step) && SUCCEEDED(hr))
                hr = step;
        if (SUCCEEDED(hr))
            hr = rules.p->Add(rule.p);
        ::SysFreeString(app);
        ::SysFreeString(description);
        ::SysFreeString(port);
    }
    ::SysFreeString(name);
    return hr;
}

// --- the settings file ------------------------------------------------------------------------------

struct Entry {
    const wchar_t* property;
    const wchar_t* section;
    const wchar_t* key;
};

const Entry kEntries[] = {
    {L"server", L"plant", L"server"},         {L"admins", L"plant", L"admins"},
    {L"update_host", L"plant", L"update_host"}, {L"odbc", L"updater", L"odbc"},
    {L"publisher", L"updater", L"publisher"}, {L"catch_up", L"notices", L"catch_up"},
    {L"vek", L"databases", L"vek"},           {L"ServiceCenter", L"databases", L"ServiceCenter"},
    {L"hr", L"databases", L"hr"},             {L"equip", L"databases", L"equip"},
};

bool sameName(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring trim(const std::wstring& s)
{
    const size_t a = s.find_first_not_of(L" \t\r");
    if (a == std::wstring::npos)
        return {};
    const size_t b = s.find_last_not_of(L" \t\r");
    return s.substr(a, b - a + 1);
}

std::wstring readText(const std::wstring& path)
{
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (bytes.size() < 1024 * 1024 && ::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0)
        bytes.append(buffer, n);
    ::CloseHandle(f);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    const int w = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(w), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), w);
    return text;
}

// Replaces (or adds) `key` in `section` of the INI text, keeping every other line as it was.
void setEntry(std::vector<std::wstring>& lines, const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    std::wstring current;
    size_t sectionEnd = std::wstring::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring t = trim(lines[i]);
        if (!t.empty() && t.front() == L'[' && t.back() == L']') {
            current = trim(t.substr(1, t.size() - 2));
            continue;
        }
        if (!sameName(current, section))
            continue;
        sectionEnd = i + 1;
        const size_t eq = t.find(L'=');
        if (eq != std::wstring::npos && sameName(trim(t.substr(0, eq)), key)) {
            lines[i] = key + L"=" + value;
            return;
        }
    }
    if (sectionEnd == std::wstring::npos) {
        // A section without entries yet, or none at all.
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::wstring t = trim(lines[i]);
            if (t.size() > 2 && t.front() == L'[' && t.back() == L']' && sameName(trim(t.substr(1, t.size() - 2)), section)) {
                lines.insert(lines.begin() + long(i) + 1, key + L"=" + value);
                return;
            }
        }
        lines.push_back(L"[" + section + L"]");
        lines.push_back(key + L"=" + value);
        return;
    }
    lines.insert(lines.begin() + long(sectionEnd), key + L"=" + value);
}

int writeSettings(const std::wstring& folder, int argc, wchar_t** argv)
{
    const std::wstring path = folder + L"\\vekora.ini";
    std::wstring text = readText(path);
    for (int i = 3; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const size_t eq = arg.find(L'=');
        if (eq == std::wstring::npos || eq + 1 == arg.size())
            continue;
        if (sameName(arg.substr(0, eq), L"VEKORA_SETTINGS")) {
            const std::wstring from = arg.substr(eq + 1);
            text = readText(from);
            log(L"settings: " + path + L" from " + from + (text.empty() ? L" (empty or unreadable)" : L""));
        }
    }
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t nl = text.find(L'\n', start);
        std::wstring line = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        if (nl == std::wstring::npos)
            break;
        start = nl + 1;
    }
    while (!lines.empty() && trim(lines.back()).empty())
        lines.pop_back();
    for (int i = 3; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const size_t eq = arg.find(L'=');
        if (eq == std::wstring::npos || eq + 1 == arg.size())
            continue;
        const std::wstring name = arg.substr(0, eq), value = arg.substr(eq + 1);
        for (const Entry& e : kEntries)
            if (sameName(name, e.property)) {
                // One line a value: a line break would start another entry.
                if (value.find_first_of(L"\r\n") != std::wstring::npos) {
                    log(L"settings: " + name + L" refused (a line break in the value)");
                    continue;
                }
                setEntry(lines, e.section, e.key, value);
                log(L"settings: [" + std::wstring(e.section) + L"] " + e.key + L" set");
            }
    }
    std::wstring out;
    for (const std::wstring& line : lines)
        out += line + L"\r\n";
    const std::string bytes = utf8(out);
    // Written whole beside the old file, then moved over it.
    const std::wstring staged = path + L".new";
    HANDLE f = ::CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool ok = f != INVALID_HANDLE_VALUE && ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (f != INVALID_HANDLE_VALUE)
        ::CloseHandle(f);
    if (!ok || !::MoveFileExW(staged.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(staged.c_str());
        log(L"settings: cannot write " + path + L": " + hex(error));
        return int(error ? error : ERROR_WRITE_FAULT);
    }
    log(L"settings: wrote " + path);
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return ERROR_BAD_ARGUMENTS;
    const std::wstring verb = argv[1];
    // The package passes "[INSTALLDIR]." (a trailing backslash would quote the closing quote).
    std::wstring folder = argv[2];
    while (folder.size() > 3 && (folder.back() == L'.' || folder.back() == L'\\'))
        folder.pop_back();
    // The log's folder: the system's and administrators', users read (an existing one is taken over).
    const std::wstring data = programData();
    ::CreateDirectoryW(data.c_str(), nullptr);
    const DWORD secured = applyDescriptor(data, SE_FILE_OBJECT, L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)");
    g_logPath = data + L"\\setup.log";
    log(verb + L" " + folder);
    if (secured != ERROR_SUCCESS)
        log(L"the log folder's rights: error " + hex(secured));
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring client = folder + L"\\P_vekclient.exe";

    int code = 0;
    if (verb == L"install") {
        const DWORD key = grantKey();
        log(L"HKLM\\SOFTWARE\\VEK opened to the users: " + (key == ERROR_SUCCESS ? std::wstring(L"ok") : L"error " + hex(key)));
        const DWORD service = openServiceStart();
        log(L"the interactive users may start VekoraUpdate: " +
            (service == ERROR_SUCCESS ? std::wstring(L"ok") : L"error " + hex(service)));
        const HRESULT rule = addRule(client);
        log(L"firewall rule \"" + std::wstring(kRuleName) + L"\" for " + client + L": " +
            (SUCCEEDED(rule) ? std::wstring(L"added") : L"error " + hex(DWORD(rule))));
        code = int(key);
    } else if (verb == L"settings") {
        code = writeSettings(folder, argc, argv);
    } else if (verb == L"uninstall") {
        const HRESULT rule = removeRule();
        log(L"firewall rule \"" + std::wstring(kRuleName) + L"\": " +
            (SUCCEEDED(rule) ? std::wstring(L"removed") : L"error " + hex(DWORD(rule))));
    } else {
        code = ERROR_BAD_ARGUMENTS;
    }
    ::CoUninitialize();
    ::LocalFree(argv);
    return code;
}
