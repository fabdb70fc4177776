#pragma once

#include "core/db/query.h"

#include <QDateTime>
#include <QString>

namespace vek {

class TDataModule1;

// The change of the current user's MIS password without a window: the old password is checked in the
// personnel directory (table_zd), the new one stored there, and the time of the change recorded in the
// address book (tbl_dzb.zhxgklsj). The user is the one logged in at the time of each call. Shows no
// box: every outcome is returned with the text to show.
class PasswordChange {
public:
    explicit PasswordChange(TDataModule1& dm);

    // When the password was last changed.
    struct LastChange {
        enum Status {
            Found,   // the user's address-book row: `when` is the time, invalid when none is recorded
            NoRow,   // the user has no address-book row
            Failed,  // the statement failed: `error` holds the database's text
        };
        Status status = NoRow;
        QDateTime when;
        QString error;
    };
    LastChange lastChange();

    struct Result {
        enum Status {
            Changed,       // the new password holds and the time is recorded
            EmptyPassword, // refused before anything was sent: Oracle stores "" as NULL, a lock-out
            WrongPassword, // the old password did not pass the check: nothing changed
            NotChanged,    // an update failed or changed no row: the old password still holds
            NewInForce,    // the time could not be recorded nor the old password set back
            Failed,        // the check's statement failed: `message` holds the database's text
        };
        Status status = NotChanged;
        QString message; // what the user is told
    };
    Result change(const QString& oldPassword, const QString& newPassword);

private:
    // The code of the row the old password was checked against (m_directory holds the check's rows).
    QString checkedRowCode(const QString& authenticated);
    void setPasswordLines(const QString& user, const QString& code, const QString& to, const QString& from);

    TDataModule1& m_dm;
    db::Query m_directory; // personnel directory
    db::Query m_main;      // main catalog
};

} // namespace vek
