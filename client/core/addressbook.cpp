/*
 * Address-book reads and the resolution of chosen entries into recipients. Each read replaces the
 * query's statement through open and copies the rows into Members through members. Every read
 * except membersBelow adds shownRows, so only rows users see are returned. resolveRecipients walks
 * the choices in order and makes one workstation GUID per recipient. The policy decides what
 * happens to repeated logins and to a failed GUID.
 */
#include "core/addressbook.h"

#include "core/workstation.h"

#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "platform/system.h"

#include <QSet>

namespace vek::notices {

namespace {

void open(db::Query& q, const QStringList& lines)
{
    q.close();
    q.clear();
    // setLines replaces the statement after clear, so nothing from the previous read remains.
    q.setLines(lines);
    q.open();
}

QList<Member> members(db::Query& q)
{
    QList<Member> found;
    found.reserve(q.recordCount());
    // The columns map onto Member in its field order: code, name, vekyhm as login, and zxip.
    for (q.first(); !q.eof(); q.next())
        found.push_back({q.asString(QStringLiteral("code")), q.asString(QStringLiteral("name")), q.asString(QStringLiteral("vekyhm")),
                         q.asString(QStringLiteral("zxip"))});
    return found;
}

} // namespace

QString shownRows()
{
    // With prefix "20", this yields the condition code like '20%'.
    return QStringLiteral("code like ") + db::sqlLiteral(kShownCodePrefix + QLatin1Char('%'));
}

QList<Member> shownAddressBook(db::Query& q)
{
    open(q, {QStringLiteral("select code, name,vekyhm,zxip from tbl_dzb "), QStringLiteral(" where ") + shownRows(),
             QStringLiteral(" order by code ")});
    return members(q);
}

QList<Member> shownPeople(db::Query& q)
{
    open(q, {QStringLiteral("select code,name,vekyhm,zxip from tbl_dzb "), QStringLiteral(" where ") + shownRows(),
             QStringLiteral(" and vekyhm is not null "), QStringLiteral(" and vekyhm<>''"), QStringLiteral(" order by code")});
    return members(q);
}

std::optional<Member> shownPerson(db::Query& q, const QString& login)
{
    // A blank or whitespace-only login runs no statement.
    if (login.trimmed().isEmpty())
        return std::nullopt;
    open(q, {QStringLiteral("select code,name,vekyhm,zxip from tbl_dzb "), QStringLiteral(" where vekyhm=") + db::sqlLiteral(login),
             QStringLiteral(" and ") + shownRows()});
    const QList<Member> found = members(q);
    if (found.isEmpty())
        return std::nullopt;
    // When several rows share the login, the first row read wins.
    return found.first();
}

QStringList shownDepartmentsNamed(db::Query& q, const QString& name)
{
    // A department is a row whose vekyhm is null or empty.
    open(q, {QStringLiteral("select code from tbl_dzb "), QStringLiteral(" where name=") + db::sqlLiteral(name),
             QStringLiteral(" and (vekyhm is null or vekyhm='')"), QStringLiteral(" and ") + shownRows(), QStringLiteral(" order by code")});
    QStringList codes;
    for (q.first(); !q.eof(); q.next())
        codes << q.asString(QStringLiteral("code"));
    return codes;
}

QList<Member> membersBelow(db::Query& q, const QString& code)
{
    // This read does not add shownRows. A code of "2001" matches "2001" itself and every longer
    // code beginning with it.
    open(q, {QStringLiteral("select code,name,vekyhm,zxip from tbl_dzb "),
             QStringLiteral(" where code like ") + db::sqlLiteral(code + QLatin1Char('%')), QStringLiteral(" and vekyhm is not null "),
             QStringLiteral(" and vekyhm<>''")});
    return members(q);
}

Resolution resolveRecipients(db::Query& q, const QList<Choice>& chosen, const ResolvePolicy& policy,
                             const Workstation& workstation)
{
    Resolution r;
    // Logins are recorded under either policy, but they are consulted only under Remove.
    QSet<QString> taken; // the login names resolved so far
    const auto repeated = [&](const QString& login) {
        return policy.repeats == ResolvePolicy::Repeats::Remove && taken.contains(login);
    };
    const auto add = [&](const Recipient& to) {
        r.recipients.push_back(to);
        taken.insert(to.login);
    };
    // Stopping drops every recipient resolved so far, including those from earlier choices.
    const auto stop = [&r] {
        r.recipients.clear();
        r.stopped = true;
        return r;
    };
    for (const Choice& c : chosen) {
        if (c.kind == Choice::Kind::Person) {
            // The repeat check comes before the GUID, so a removed repeat costs no GUID.
            if (repeated(c.login))
                continue;
            const QString guid = workstation.newGuid();
            // A person's failed GUID stops the whole resolution whatever noGuid says.
            if (guid.isEmpty())
                return stop();
            // The person's identities are the choice's; the address is read afresh unless it was just read.
            QString zxip;
            // An address that is present is used even if it is empty; only a missing one triggers
            // a read.
            if (c.zxip) {
                zxip = *c.zxip;
            } else {
                const QList<Member> own = membersBelow(q, c.code);
                // The address is taken from the first row read for the person's code.
                zxip = own.isEmpty() ? QString() : own.first().zxip;
            }
            add({guid, c.name, c.login, zxip});
            continue;
        }
        // Everyone reads shownPeople; Department reads every row with a login at or below its
        // code.
        const QList<Member> rows = c.kind == Choice::Kind::Everyone ? shownPeople(q) : membersBelow(q, c.code);
        for (const Member& m : rows) {
            if (repeated(m.login))
                continue;
            const QString guid = workstation.newGuid();
            if (guid.isEmpty()) {
                if (policy.noGuid == ResolvePolicy::NoGuid::Stop)
                    return stop();
                // For a department of five people whose third GUID fails, two are added,
                // departmentsCut becomes 1, and the next choice goes on.
                ++r.departmentsCut;
                break;
            }
            add({guid, m.name, m.login, m.zxip});
        }
    }
    return r;
}

} // namespace vek::notices
