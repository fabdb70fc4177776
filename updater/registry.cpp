#include "registry.h"

#include "formats/hostaddress.h"
#include "formats/policy.h"
#include "formats/registryfile.h"
#include "formats/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <string>
#endif

namespace vekupd {

namespace file = vek::formats::registry;
using vek::formats::FileState;

QString registryFilePath()
{
    return file::defaultFilePath();
}

bool readRegularFile(const QString& path, QByteArray* bytes, qint64 maxBytes)
{
    return vek::formats::readRegularFile(path, maxBytes, bytes) == FileState::Read;
}

QString readRegistryString(const QByteArray& fileText, const QString& key, const QString& name)
{
    return file::stringValue(fileText, key, name);
}

#ifdef Q_OS_WIN
QString readRegistryString(const QString& key, const QString& name)
{
    // The live registry: a string value (REG_SZ) of at most 64 KiB, else nothing.
    wchar_t buffer[32768];
    DWORD size = sizeof buffer;
    const std::wstring k = key.toStdWString();
    const std::wstring n = name.toStdWString();
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, k.c_str(), n.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size)
        != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(buffer);
}
bool createRegistryKey(const QString& key)
{
    const std::wstring k = key.toStdWString();
    HKEY handle = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, k.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &handle,
                          nullptr) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(handle);
    return true;
}
#else
QString readRegistryString(const QString& key, const QString& name)
{
    QByteArray bytes;
    if (file::readFile(registryFilePath(), &bytes) != FileState::Read)
        return {};
    return readRegistryString(bytes, key, name);
}

bool createRegistryKey(const QString& key)
{
    const QString path = registryFilePath();
    QByteArray text;
    if (QFileInfo::exists(path)) {
        if (file::readFile(path, &text) != FileState::Read)
            return false;
        const std::optional<QByteArray> withKey = file::withKey(text, key);
        if (!withKey)
            return false; // not ours to rewrite: nothing in it is lost
        if (*withKey == text)
            return true;
        text = *withKey;
    } else {
        text = file::newFileWithKey(key);
    }
    // Written whole or not at all, like the client writes it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}
#endif

QString odbcTemplate()
{
    // A file that cannot be read gives the built-in template; one with a fault elsewhere still gives
    // the template it names. The machine's policy takes the file's place.
    vek::formats::SettingsFile s = vek::formats::readSettingsFile(vek::formats::settingsFilePath());
    vek::formats::applyPolicy(s, vek::formats::readPolicy(), QCoreApplication::applicationDirPath());
    return s.updaterOdbc.value_or(vek::formats::defaultUpdaterOdbc());
}

std::optional<QString> odbcConnectionString(const QString& templ, const QString& ip)
{
    if (!vek::formats::isServerAddress(ip))
        return std::nullopt;
    return QString(templ).replace(QStringLiteral("{ip}"), ip);
}

} // namespace vekupd
