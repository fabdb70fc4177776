#pragma once

#include "formats/settingsfile.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vek {

// Deployment settings: the INI file named by $VEKORA_CONFIG, else vekora.ini beside the executable,
// else built-in defaults that point at the demo databases in $XDG_DATA_HOME/vekora/. The file is read
// by formats/settingsfile.h, the code the updater reads it with; the machine's policy
// (formats/policy.h) takes the place of its entries.
class Settings {
public:
    // Reads the settings as the client finds them; throws VekError naming the file when it is corrupt.
    static Settings load();
    // Reads one file; throws VekError naming the file when it cannot be read or parsed.
    static Settings fromFile(const QString& path);
    static Settings defaults();
    // The settings of a parsed file (`path`, "" for none) under the machine's policy; throws VekError
    // naming the file or the policy value at the first fault.
    static Settings fromParsed(formats::SettingsFile file, const QString& path);

    QString source; // the file read, "" for built-in defaults

    // Database locators by role: "vek", "ServiceCenter", "hr", "equip".
    QString database(const QString& role) const { return m_databases.value(role.toLower()); }
    void setDatabase(const QString& role, const QString& locator) { m_databases.insert(role.toLower(), locator); }

    QString server = QStringLiteral("127.0.0.1"); // main database server; the login writes it to the registry
    QStringList admins;                            // the administrator login names
    QString updateHost = QStringLiteral("127.0.0.1");
    QString updaterOdbc = formats::defaultUpdaterOdbc();
    quint16 port = 2136;
    // Every that many seconds the logged-in client pops up the unread notices whose datagram never
    // came ([notices] catch_up); 0, the default, leaves it off.
    int catchUpSeconds = 0;
    // How long an ODBC driver waits for a server to accept a login or to answer ([databases] timeout):
    // a server that does not answer ends the action in its error within about that long.
    int databaseTimeoutSeconds = formats::kDefaultDatabaseTimeoutSeconds;

    static QString defaultDataDir();

private:
    QHash<QString, QString> m_databases;
};

} // namespace vek
