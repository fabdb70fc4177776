#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

namespace vek {

class TDataModule1;

// The change of the current user's MIS password without a window: the old password is checked in the
// personnel directory (table_zd), the new one stored there, and the time of the change recorded in the
// address book (tbl_dzb.zhxgklsj). The user is the one logged in at the time of each call. Shows no
// box: every outcome is returned with the text to show.
//
// Each call has a form for a window, whose thread must not wait (…Later): the statements go to the
// data module's worker and the call returns at once; `done` gets the same outcome on `context`'s
// thread, and does not run when `context` is gone by then (what the statements did stays done).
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
    void lastChangeLater(QObject* context, std::function<void(const LastChange&)> done);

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
    // An empty new password is refused at once, before `done` returns.
    void changeLater(const QString& oldPassword, const QString& newPassword, QObject* context,
                     std::function<void(const Result&)> done);

private:
    // The statements, sent on the calling thread's behalf (on the worker for the …Later forms): the
    // user's login name, and the staff code the login authenticated.
    static LastChange lastChangeOf(TDataModule1& dm, const QString& user);
    static Result changeFor(TDataModule1& dm, const QString& user, const QString& authenticated,
                            const QString& oldPassword, const QString& newPassword);

    TDataModule1& m_dm;
};

} // namespace vek
