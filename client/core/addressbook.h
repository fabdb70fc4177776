#pragma once

#include "core/noticewriter.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vek {
class Workstation;
}

namespace vek::db {
class Query;
}

namespace vek::notices {

// The address book (tbl_dzb): departments and people in one coded tree, one row each. A department has
// no login name (vekyhm null or ''); each level of the tree adds two characters to the code.
struct Member {
    QString code;
    QString name;
    QString login; // vekyhm
    QString zxip;  // the online address as stored; blank: not logged in

    friend bool operator==(const Member&, const Member&) = default;
};

// The address book that users see is the rows whose code begins with this: the plant's own
// departments and people. Other rows belong to other units and are never listed or sent to.
inline constexpr QLatin1String kShownCodePrefix("20");
// The condition that keeps the rows users see, as the statements write it: code like '20%'.
QString shownRows();

// Every statement below runs on `q` (its earlier rows are dropped) and throws VekError when it fails.

// The address book as users see it, departments and people, ordered by code.
QList<Member> shownAddressBook(db::Query& q);
// Every person users see (a row with a login name), ordered by code.
QList<Member> shownPeople(db::Query& q);
// The person users see with login name `login`; nothing when there is none (or `login` is blank).
std::optional<Member> shownPerson(db::Query& q, const QString& login);
// The codes of the departments users see named `name`, ordered by code.
QStringList shownDepartmentsNamed(db::Query& q, const QString& name);

// Who an entry of the address book reaches: every row at or below `code` that has a login name, in
// the database's order. A person's own row comes first; a department's rows are its people and those
// of its teams.
QList<Member> membersBelow(db::Query& q, const QString& code);

// An entry of the address book as a sender chose it.
struct Choice {
    enum class Kind {
        Person,     // one person: the row's name and login name as chosen, its address read afresh
                    // unless the choice was read from the address book just now and carries it
        Department, // every person at or below `code` (its teams included)
        Everyone,   // every person users see
    };
    Kind kind = Kind::Person;
    QString code;
    QString name;  // a person's
    QString login; // a person's
    std::optional<QString> zxip; // a person's address as just read; none: read it when resolving

    static Choice person(const QString& code, const QString& name, const QString& login,
                         std::optional<QString> zxip = std::nullopt)
    {
        return {Kind::Person, code, name, login, std::move(zxip)};
    }
    // A person as the address book has it now (shownPerson): nothing is read again.
    static Choice person(const Member& row) { return person(row.code, row.name, row.login, row.zxip); }
    static Choice department(const QString& code) { return {Kind::Department, code, {}, {}, {}}; }
    static Choice everyone() { return {Kind::Everyone, {}, {}, {}, {}}; }
};

// How a sender wants its choices resolved. Both senders resolve the same way and differ only here.
struct ResolvePolicy {
    // A person chosen more than once (twice, or alone and in a chosen department) gets a row each
    // time (the send page); or once, at the first time (vek_notify).
    enum class Repeats { Keep, Remove };
    // A row's GUID cannot be made: the whole send stops (nothing is resolved); or, in a department,
    // the rest of that department is left out and the other choices go on (the send page). A
    // person's failure stops the send under either policy.
    enum class NoGuid { Stop, SkipRestOfDepartment };
    Repeats repeats = Repeats::Keep;
    NoGuid noGuid = NoGuid::Stop;
};

// The send page's policy, and vek_notify's.
inline constexpr ResolvePolicy kSendPagePolicy{ResolvePolicy::Repeats::Keep, ResolvePolicy::NoGuid::SkipRestOfDepartment};
inline constexpr ResolvePolicy kNotifyPolicy{ResolvePolicy::Repeats::Remove, ResolvePolicy::NoGuid::Stop};

struct Resolution {
    QList<Recipient> recipients; // one per row to store, in the order chosen, each with a new GUID
    int departmentsCut = 0;      // departments whose rest was left out because a GUID could not be made
    bool stopped = false;        // a GUID could not be made and the send stops: no recipients
};

// The recipients of `chosen`, in order: a person's row reads its address afresh (after its GUID is
// made) unless the choice carries it, a department's or everyone's rows are read with one statement,
// then a GUID is made for each. The GUIDs come from `workstation`. Throws VekError when a statement
// fails.
Resolution resolveRecipients(db::Query& q, const QList<Choice>& chosen, const ResolvePolicy& policy,
                             const Workstation& workstation);

} // namespace vek::notices
