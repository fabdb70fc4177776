#pragma once

#include "core/db/query.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vek {

class TDataModule1;

// The login's rules without a window: the show-time preparation (connections, the remembered login
// in the registry, the trace file log.txt, the bound-workstation check) and the login itself
// (authentication against the shift accounts in tbl_jxry or the personnel directory table_zd, the
// registry values and autostart entry written, the current-user record filled, the online address
// recorded, the version check). Shows no box: every outcome is returned.
class Login {
public:
    // The registry key of the client's values.
    static constexpr const char* RegistryKey = "software\\VEK";

    explicit Login(TDataModule1& dm);

    // The ten shift accounts that authenticate against tbl_jxry (case-sensitive).
    static bool isShiftAccount(const QString& name);

    // What the registry held of the last remembered login. The read stops silently at the first value
    // of the wrong type: whatever was read before it is still offered.
    struct Remembered {
        std::optional<QString> name;     // for the name box
        std::optional<QString> password; // for the password box
        bool remember = false;           // the remember box checked
        QStringList trace;               // the lines of log.txt: how far the read came
    };

    // What the dialog's showing found.
    struct Start {
        QString openError;    // the personnel directory or the main catalog could not be opened:
                              // nothing else was done
        Remembered remembered;
        QString boundError;   // the bound-workstation check failed with this text
        bool bound = false;   // the workstation is bound: the main window comes up without a login
    };
    // Opens the personnel directory and the main catalog, reads the remembered login (and writes
    // log.txt in the working folder), then checks tbl_sys for this workstation's binding.
    Start start();

    // Steps of start(), on their own. openConnections and isBoundWorkstation throw VekError.
    void openConnections();
    Remembered readRemembered();
    static void writeTrace(const QStringList& lines);
    bool isBoundWorkstation();

    struct Result {
        enum Status {
            LoggedIn, // the current-user record is filled
            Refused,  // no such name with this password: nothing was written
            Failed,   // a statement failed: error holds the database's text
        };
        Status status = Refused;
        QString error;
        QString versionError;      // LoggedIn: the version check failed with this text
        bool newerVersion = false; // LoggedIn: tbl_sys announces a newer client than this one
    };
    // Authenticates `name` with `password`. On success remembers the login in the registry when
    // `remember` (the server address and the autostart entry always), fills the current-user record,
    // moves the online mark of this workstation to the user in tbl_dzb and checks the version.
    Result logIn(const QString& name, const QString& password, bool remember);

    // The hidden server-address editor: the registry value "ip" (empty when missing or no string).
    static QString serverAddress();
    static bool setServerAddress(const QString& address);

private:
    void rememberLogin(const QString& name, const QString& password, bool remember);

    TDataModule1& m_dm;
    db::Query m_main;      // main catalog
    db::Query m_directory; // personnel directory
};

} // namespace vek
