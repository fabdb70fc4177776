/*
 * Reads the first row of tbl_soft: the texts always, the program only when asked; a failed query
 * returns just the driver's error.
 */
#include "storedclient.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vekupd {

StoredClient readStoredClient(const QSqlDatabase& db, bool withProgram)
{
    StoredClient c;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select * from tbl_soft"))) {
        c.error = q.lastError().text();
        return c;
    }
    c.hasRow = q.next();
    if (c.hasRow) {
        const QSqlRecord r = q.record();
        // Columns are looked up by name because select * fixes no order; a missing column gives an
        // empty value.
        c.yhts = q.value(r.indexOf(QStringLiteral("yhts"))).toString();
        c.diff = q.value(r.indexOf(QStringLiteral("diff"))).toString();
        if (withProgram)
            c.soft = q.value(r.indexOf(QStringLiteral("soft"))).toByteArray();
    }
    return c;
}

} // namespace vekupd
