#pragma once

#include <QByteArray>
#include <QString>

class QSqlDatabase;

namespace vekupd {

// The first row of "select * from tbl_soft": the prompt line, the change notes and, when asked for,
// the stored program. The updater's window, its download and the update service read it alike.
struct StoredClient {
    QString error; // the driver's text when the query failed
    bool hasRow = false;
    QString yhts;
    QString diff;
    QByteArray soft;
};

StoredClient readStoredClient(const QSqlDatabase& db, bool withProgram);

} // namespace vekupd
