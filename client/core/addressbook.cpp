#include "core/addressbook.h"

#include "core/db/query.h"
#include "core/db/sqltext.h"

namespace vek::notices {

QList<Member> membersBelow(db::Query& q, const QString& code)
{
    q.close();
    q.clear();
    q.add(QStringLiteral("select code,name,vekyhm,zxip from tbl_dzb "));
    q.add(QStringLiteral(" where code like ") + db::sqlLiteral(code + QLatin1Char('%')));
    q.add(QStringLiteral(" and vekyhm is not null "));
    q.add(QStringLiteral(" and vekyhm<>''"));
    q.open();
    QList<Member> members;
    members.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        members.push_back({q.asString(QStringLiteral("code")), q.asString(QStringLiteral("name")), q.asString(QStringLiteral("vekyhm")),
                           q.asString(QStringLiteral("zxip"))});
    return members;
}

} // namespace vek::notices
