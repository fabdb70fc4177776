// The installer's custom action GrantUsers (a DLL in the package's Binary table, run as the system
// account once the files are in place; CustomActionData holds the program folder). It gives the
// workstation's users (BUILTIN\Users) the rights the programs need when a standard user runs
// them: change (not own, not re-permission) the program folder and what it holds, so that the updater
// can replace P_vekclient.exe and the client can write log.txt, tmp and tmp2 there; and read, set
// values in and create subkeys of HKEY_LOCAL_MACHINE\SOFTWARE\VEK (made here when missing), so that
// the login can remember itself and store the server's address for the updater. A failure fails the
// installation, which Windows then rolls back.

#include <windows.h>

#include <aclapi.h>
#include <msi.h>
#include <msiquery.h>
#include <sddl.h>

#include <string>

namespace {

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

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall GrantUsers(MSIHANDLE install)
{
    wchar_t empty[] = L"";
    DWORD size = 0;
    if (::MsiGetPropertyW(install, L"CustomActionData", empty, &size) != ERROR_MORE_DATA)
        return ERROR_INSTALL_FAILURE;
    std::wstring folder(size + 1, L'\0');
    size = DWORD(folder.size());
    if (::MsiGetPropertyW(install, L"CustomActionData", folder.data(), &size) != ERROR_SUCCESS || size == 0)
        return ERROR_INSTALL_FAILURE;
    folder.resize(size);
    if (grantUsers(folder.data(), SE_FILE_OBJECT, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE) !=
        ERROR_SUCCESS)
        return ERROR_INSTALL_FAILURE;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEK", 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WOW64_64KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return ERROR_INSTALL_FAILURE;
    ::RegCloseKey(key);
    wchar_t name[] = L"MACHINE\\SOFTWARE\\VEK";
    if (grantUsers(name, SE_REGISTRY_KEY, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) != ERROR_SUCCESS)
        return ERROR_INSTALL_FAILURE;
    return ERROR_SUCCESS;
}
