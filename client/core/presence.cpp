/*
 * Records in tbl_dzb.zxip the workstation address each user is online at, through one main-catalog
 * query that both calls close and clear before use.
 */
#include "core/presence.h"

#include "core/U_datamodule.h"
#include "core/db/sqltext.h"

namespace vek {

Presence::Presence(TDataModule1& dm) : m_main(&dm.ADOConnection1) {}

void Presence::markOnline(const QString& address, const QString& name)
{
    m_main.close();
    m_main.clear();
    // This first clears the address from whoever held it, so that after the second update only
    // `name`'s row carries it.
    m_main.add(QStringLiteral("update tbl_dzb set zxip=''"));
    m_main.add(QStringLiteral(" where zxip=") + db::sqlLiteral(address));
    m_main.execute();
    m_main.clear();
    m_main.add(QStringLiteral("update tbl_dzb set zxip=") + db::sqlLiteral(address));
    m_main.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(name));
    m_main.execute();
}

void Presence::markOffline(const QString& name)
{
    m_main.close();
    m_main.clear();
    m_main.add(QStringLiteral("update tbl_dzb set zxip='' "));
    m_main.add(QStringLiteral(" where vekyhm=") + db::sqlLiteral(name));
    m_main.execute();
}

} // namespace vek
