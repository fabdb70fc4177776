/*
 * The data module that the windows and services share. It builds one worker thread and four
 * connections, to the vek, personnel, equipment and ServiceCenter databases. Each connection gets
 * the worker, the settings' timeout and a trace into the shared workstation. openMainCatalog turns
 * a failure to open the main connection into a message. checksoftver compares versions through
 * qry_checkver on that connection, and disconnectall closes all four.
 */
#include "core/U_datamodule.h"

#include "core/db/vekerror.h"
#include "platform/fileversion.h"
#include "core/version.h"

#include <QCoreApplication>

namespace vek {

// m_worker is declared first, so it is constructed before the connections are given it.
TDataModule1::TDataModule1(const Settings& settings, std::shared_ptr<Workstation> workstation)
    : m_worker(QStringLiteral("vek-database")),
      ADOConnection1(QStringLiteral("ADOConnection1"), db::Dialect::SqlServer, settings.database(QStringLiteral("vek"))),
      ADOConnectionORA(QStringLiteral("ADOConnectionORA"), db::Dialect::Oracle, settings.database(QStringLiteral("hr"))),
      qry_checkver(&ADOConnection1),
      ADOConnectionJXB(QStringLiteral("ADOConnectionJXB"), db::Dialect::Oracle, settings.database(QStringLiteral("equip"))),
      ADOConnection169(QStringLiteral("ADOConnection169"), db::Dialect::SqlServer,
                       settings.database(QStringLiteral("ServiceCenter"))),
      m_workstation(workstation ? std::move(workstation) : std::make_shared<Workstation>()), m_settings(settings)
{
    // The connections trace to the workstation, which a send's own connection and the workstation's
    // owner may outlive the data module by: each holds the workstation it traces to.
    for (db::Connection* c : {&ADOConnection1, &ADOConnectionORA, &ADOConnectionJXB, &ADOConnection169}) {
        c->setWorker(&m_worker);
        c->setTimeout(settings.databaseTimeoutSeconds);
        // Each trace lambda holds its own copy of the shared pointer to the workstation.
        c->setTrace([ws = m_workstation](const QString& connection, const QString& text) { ws->trace(connection, text); });
    }
}

QString TDataModule1::openMainCatalog()
{
    try {
        // Only VekError is caught and turned into text; any other exception propagates to the
        // caller.
        ADOConnection1.open();
    } catch (const VekError& e) {
        return e.message();
    }
    return {};
}

TDataModule1::~TDataModule1() = default;

QString TDataModule1::executablePath() const
{
    // An empty path set by a test falls back to the running executable.
    return m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
}

bool TDataModule1::checksoftver()
{
    const QString mine = platform::getfilever(executablePath());
    // Closing and clearing first keeps earlier statement text from piling up in the query.
    qry_checkver.close();
    qry_checkver.clear();
    qry_checkver.add(QStringLiteral("select kl from tbl_sys where yhm='softvercheck'"));
    qry_checkver.open();
    // With no softvercheck row, no newer version is announced.
    if (qry_checkver.isEmpty())
        return false;
    // The announced version is the kl column of the first row read.
    return versionIsNewer(mine, qry_checkver.asString(QStringLiteral("kl")));
}

void TDataModule1::disconnectall()
{
    // The connections close in this order: vek, ServiceCenter, equipment, personnel.
    ADOConnection1.close();
    ADOConnection169.close();
    ADOConnectionJXB.close();
    ADOConnectionORA.close();
}

} // namespace vek
