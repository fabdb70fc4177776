#pragma once

#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/db/worker.h"
#include "core/settings.h"
#include "core/workstation.h"

#include <QString>

#include <memory>

namespace vek {

// The current user, filled once by the login.
struct rryxx {
    QString cur_xm;   // display name
    QString cur_yhm;  // login name as typed: the key of the user in every table
    QString cur_kl;   // password as typed
    QString cur_ip;   // workstation address
    QString cur_code; // staff code of the authenticating row
};

// The data module: the four connections, the version query, the current-user record and the
// workstation (clock, GUIDs, statement trace, sends under way) the windows and services work with.
// Created first and destroyed last.
class TDataModule1 {
    // First, so that it outlives the connections it serves.
    db::Worker m_worker;

public:
    // Opens nothing yet (see openMainCatalog). Without a workstation of the caller's, the data module
    // has one of its own (the system's clock and GUIDs).
    explicit TDataModule1(const Settings& settings, std::shared_ptr<Workstation> workstation = {});
    ~TDataModule1();
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;

    // The four connections send their statements from the data module's worker (see worker()).
    db::Connection ADOConnection1;   // catalog "vek"
    db::Connection ADOConnectionORA; // personnel/MIS schema
    db::Query qry_checkver;
    db::Connection ADOConnectionJXB; // equipment schema
    db::Connection ADOConnection169; // catalog "ServiceCenter"
    rryxx cur_user;

    // True when the version announced in tbl_sys is newer than the running executable's.
    bool checksoftver();
    // Closes the four connections: vek, ServiceCenter, equipment, personnel.
    void disconnectall();

    // The executable whose version checksoftver compares (the running one unless a test sets another).
    QString executablePath() const;
    void setExecutablePath(const QString& path) { m_executablePath = path; }

    // The thread the connections' statements are sent from: a window hands its database work here
    // with run() and takes the outcome when it comes, never waiting.
    db::Worker& worker() { return m_worker; }

    const Settings& settings() const { return m_settings; }
    Workstation& workstation() const { return *m_workstation; }
    const std::shared_ptr<Workstation>& sharedWorkstation() const { return m_workstation; }
    // Opens ADOConnection1 (on the worker; the caller waits): why it could not, empty when it could.
    QString openMainCatalog();

private:
    std::shared_ptr<Workstation> m_workstation;
    Settings m_settings;
    QString m_executablePath;
};

} // namespace vek
