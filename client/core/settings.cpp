/*
 * Builds the deployment settings. The defaults point each of the four roles at an SQLite file
 * under the data directory. A parsed file, once the machine's policy has been applied to it,
 * overrides only the entries it actually sets.
 */
#include "core/settings.h"

#include "core/db/vekerror.h"
#include "formats/policy.h"
#include "formats/settingsfile.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>

namespace vek {

namespace {

const char* const kRoles[] = {"vek", "ServiceCenter", "hr", "equip"};

} // namespace

QString Settings::defaultDataDir()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/vekora");
}

Settings Settings::defaults()
{
    Settings s;
    const QString dir = defaultDataDir();
    for (const char* role : kRoles)
        s.setDatabase(QLatin1String(role), QStringLiteral("sqlite:%1/%2.sqlite").arg(dir, QLatin1String(role)));
    s.admins = {QStringLiteral("10001"), QStringLiteral("10002"), QStringLiteral("1001")};
    return s;
}

Settings Settings::load()
{
    const QString path = formats::settingsFilePath();
    // A file named by settingsFileNamed goes to fromFile even when it does not exist, rather than
    // falling back to the defaults.
    if (formats::settingsFileNamed() || QFileInfo::exists(path))
        return fromFile(path);
    // No file: the built-in defaults, under the machine's policy all the same.
    return fromParsed(formats::SettingsFile{}, {});
}

Settings Settings::fromFile(const QString& path)
{
    return fromParsed(formats::readSettingsFile(path), path);
}

Settings Settings::fromParsed(formats::SettingsFile file, const QString& path)
{
    // The administrators' policy takes the place of what the file says.
    formats::applyPolicy(file, formats::readPolicy(), QCoreApplication::applicationDirPath());
    // The first fault recorded in file.error, whether from parsing or from the policy, stops here
    // before any default is taken.
    if (!file.error.isEmpty())
        throw VekError(file.error);
    Settings s = defaults();
    // Databases merge role by role: a role the file leaves out keeps its default SQLite locator.
    for (auto it = file.databases.cbegin(); it != file.databases.cend(); ++it)
        s.setDatabase(it.key(), it.value());
    // Each unset optional keeps the default; for example, a file without a port leaves port at
    // 2136.
    s.server = file.server.value_or(s.server);
    s.admins = file.admins.value_or(s.admins);
    s.updateHost = file.updateHost.value_or(s.updateHost);
    s.updaterOdbc = file.updaterOdbc.value_or(s.updaterOdbc);
    s.port = file.port.value_or(s.port);
    s.catchUpSeconds = file.catchUpSeconds.value_or(s.catchUpSeconds);
    s.databaseTimeoutSeconds = file.databaseTimeoutSeconds.value_or(s.databaseTimeoutSeconds);
    s.source = path;
    return s;
}

} // namespace vek
