// Run by the Windows installer as the system account once the files are in place (the custom action
// GrantUsers; a program rather than a DLL action, which would need the installer's RPC back to
// itself):
//   vek_grant <program folder>
// gives the workstation's users (BUILTIN\Users) the rights the programs need when a standard user runs
// them: change (not own, not re-permission) the program folder and what it holds, so that the updater
// can replace P_vekclient.exe and the client can write log.txt, tmp and tmp2 there; and read, set
// values in and create subkeys of HKEY_LOCAL_MACHINE\SOFTWARE\VEK (made here when missing), so that
// the login can remember itself and store the server's address for the updater. Exit code 0 when both
// were granted, else the Windows error of the first failure, which fails the installation (Windows
// rolls it back).

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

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

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv || argc != 2)
        return ERROR_BAD_ARGUMENTS;
    DWORD error = grantUsers(argv[1], SE_FILE_OBJECT, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE);
    if (error != ERROR_SUCCESS)
        return int(error);
    HKEY key = nullptr;
    error = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VEK", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WOW64_64KEY, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return int(error);
    ::RegCloseKey(key);
    wchar_t name[] = L"MACHINE\\SOFTWARE\\VEK";
    return int(grantUsers(name, SE_REGISTRY_KEY, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY));
}
