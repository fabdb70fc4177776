/*
 * Merges machine policy values into a parsed settings file. readPolicy collects the string and
 * DWORD values under the policy key as text. applyPolicy maps each known name to a section and
 * key, parses it as a one-line settings file and copies what it set over the file. Unknown names
 * are skipped, and bad values are skipped with only the first error kept.
 */
#include "formats/policy.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <string>
#endif

namespace vek::formats {

namespace {

struct Entry {
    const char* name;
    const char* section;
    const char* key;
};

// Value names are matched case-insensitively, and each maps to one section and key of the settings
// file.
constexpr Entry kEntries[] = {
    {"Server", "plant", "server"},
    {"Admins", "plant", "admins"},
    {"UpdateHost", "plant", "update_host"},
    {"UpdaterOdbc", "updater", "odbc"},
    {"Publisher", "updater", "publisher"},
    {"CatchUp", "notices", "catch_up"},
    {"DatabaseVek", "databases", "vek"},
    {"DatabaseServiceCenter", "databases", "ServiceCenter"},
    {"DatabaseHr", "databases", "hr"},
    {"DatabaseEquip", "databases", "equip"},
};

} // namespace

QString policyKey()
{
    return QStringLiteral("SOFTWARE\\Policies\\Vekora");
}

void applyPolicy(SettingsFile& file, const QList<PolicyValue>& values, const QString& baseDir)
{
    const QString where = QStringLiteral("HKEY_LOCAL_MACHINE\\") + policyKey();
    for (const PolicyValue& v : values) {
        const Entry* entry = nullptr;
        for (const Entry& e : kEntries)
            if (v.name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
                entry = &e;
        if (!entry)
            continue;
        // One value is one line of a settings file, read by the file's own rules.
        if (v.text.contains(QLatin1Char('\n')) || v.text.contains(QLatin1Char('\r'))) {
            // Only the first problem is kept in file.error; later bad values are skipped without a
            // message.
            if (file.error.isEmpty())
                file.error = QStringLiteral("策略 %1 的值 %2 有误：不能含有换行").arg(where, v.name);
            continue;
        }
        const QString line = QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(entry->section), QLatin1String(entry->key), v.text);
        SettingsFile one = parseSettings(line.toUtf8(), QDir(baseDir).filePath(QStringLiteral("vekora.ini")));
        if (!one.error.isEmpty()) {
            if (file.error.isEmpty()) {
                // The reason without the file's name and line.
                const qsizetype colon = one.error.indexOf(QStringLiteral("："));
                file.error = QStringLiteral("策略 %1 的值 %2 有误：%3").arg(where, v.name, one.error.mid(colon + 1));
            }
            continue;
        }
        // Only what the one line set is copied: a database entry is added or replaced, and other
        // fields override only when they test true. Later policy values therefore win over earlier
        // ones and over the file.
        for (auto it = one.databases.cbegin(); it != one.databases.cend(); ++it)
            file.databases.insert(it.key(), it.value());
        if (one.server)
            file.server = one.server;
        if (one.admins)
            file.admins = one.admins;
        if (one.updateHost)
            file.updateHost = one.updateHost;
        if (one.updaterOdbc)
            file.updaterOdbc = one.updaterOdbc;
        if (one.publisher)
            file.publisher = one.publisher;
        if (one.catchUpSeconds)
            file.catchUpSeconds = one.catchUpSeconds;
    }
}

#ifdef Q_OS_WIN
QList<PolicyValue> readPolicy()
{
    QList<PolicyValue> values;
    HKEY key = nullptr;
    const std::wstring path = policyKey().toStdWString();
    // A missing or unreadable key yields no values; the 64-bit registry view is read even from a
    // 32-bit process.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        DWORD type = 0;
        BYTE data[8192];
        DWORD size = sizeof data - sizeof(wchar_t);
        const LONG r = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue; // a value too long for a setting is none
        PolicyValue v;
        v.name = QString::fromWCharArray(name, int(nameLength));
        // A DWORD becomes its decimal text, for example 30 becomes "30", so numeric settings parse
        // like lines of the file.
        if (type == REG_DWORD && size == 4) {
            DWORD n = 0;
            memcpy(&n, data, 4);
            v.text = QString::number(n);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            auto* text = reinterpret_cast<const wchar_t*>(data);
            int length = int(size / sizeof(wchar_t));
            // Trailing NULs stored with the string are dropped: "abc" stored with its terminator
            // is 8 bytes, giving length 4, which is trimmed to 3.
            while (length > 0 && text[length - 1] == 0)
                --length;
            v.text = QString::fromWCharArray(text, length);
        } else {
            // Other value types, such as REG_MULTI_SZ or binary data, are ignored.
            continue;
        }
        values.append(v);
    }
    ::RegCloseKey(key);
    return values;
}
#else
// Returns no values, so applyPolicy then leaves the file unchanged.
QList<PolicyValue> readPolicy()
{
    return {};
}
#endif

} // namespace vek::formats
