#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The deployment settings file (vekora.ini) that both programs read with this code: the client all of
// it, the updater its [updater] odbc template.
//
// How a file is read:
// - UTF-8, with or without a byte-order mark (Notepad writes one), CR LF or LF line ends;
// - blank lines and lines starting with ";" or "#" are passed over; after a value, ";" or "#" that
//   follows white space starts a comment (ODBC strings hold ";" without it);
// - "[name]" opens a section; section and key names are case-insensitive; a later entry wins;
// - [databases] vek, ServiceCenter, hr, equip: "sqlite:<file>" (relative to the settings file's folder)
//   or "odbc:<connection string>"; [databases] timeout (seconds, 1 to 600: how long an ODBC driver
//   waits for a server to accept a login or answer); [plant] server, admins (comma-separated), update_host;
//   [updater] odbc (empty: the built-in template), publisher (the signer a stored client must carry:
//   the subject's common name or the certificate's SHA-1 thumbprint); [network] port (1 to 65535);
//   [notices] catch_up (seconds, 0 to a day; 0 or absent: off);
// - a line that breaks these rules is a fault: the first one is reported with the file's path and the
//   line's number, and the line contributes nothing.
namespace vek::formats {

// The longest interval of the client's catch-up of notices, in seconds.
inline constexpr int kMaxCatchUpSeconds = 86400;
// The bounds of [databases] timeout, in seconds, and its default.
inline constexpr int kMaxDatabaseTimeoutSeconds = 600;
inline constexpr int kDefaultDatabaseTimeoutSeconds = 15;

// A settings file holds a few sections; anything far larger is not one.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// The connection template the updater uses when the settings name none; "{ip}" is the server address.
QString defaultUpdaterOdbc();

// $VEKORA_CONFIG when set, else vekora.ini beside the running executable (which need not exist).
QString settingsFilePath();
bool settingsFileNamed(); // $VEKORA_CONFIG is set

struct SettingsFile {
    QString path;
    QHash<QString, QString> databases; // by lower-case role; sqlite: locators hold an absolute path
    std::optional<QString> server;
    std::optional<QStringList> admins;
    std::optional<QString> updateHost;
    std::optional<QString> updaterOdbc; // never empty when set
    std::optional<QString> publisher;   // never empty when set
    std::optional<quint16> port;
    std::optional<int> catchUpSeconds;
    std::optional<int> databaseTimeoutSeconds;
    QString error; // the first fault in the user's words, naming the file; "" when there is none
};

// Reads the regular file at `path` (refused, with the reason in `error`, when it is missing, not a
// regular file or larger than kMaxSettingsBytes) and parses it.
SettingsFile readSettingsFile(const QString& path);
SettingsFile parseSettings(const QByteArray& bytes, const QString& path);

// The settings of the programs in `folder` as an administrator set them: vekora.ini there (none is no
// fault: every entry then has its default) with the machine's policy laid over it. $VEKORA_CONFIG is
// not read: this is what a program running as the system account goes by.
SettingsFile readAdministratorSettings(const QString& folder);

} // namespace vek::formats
