#pragma once

#include <QList>
#include <QString>

namespace vek::db {
class Query;
}

namespace vek::notices {

// The address book (tbl_dzb) as a send reads it.
struct Member {
    QString code;
    QString name;
    QString login; // vekyhm
    QString zxip;  // the online address as stored; blank: not logged in
};

// Who an entry of the address book reaches: every row at or below `code` that has a login name, in
// the database's order. A person's own row comes first; a department's rows are its people and those
// of its teams. One statement on `q`; throws VekError when it fails.
QList<Member> membersBelow(db::Query& q, const QString& code);

} // namespace vek::notices
