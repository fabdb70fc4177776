#pragma once

#include "core/datagram.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

namespace vek {
class TDataModule1;
struct rryxx;
}

namespace vek::defects {

// An equipment defect that waits for elimination (t_equip_flaw, f_state 20), as loaded: the columns as
// text ("" for null).
struct WaitingDefect {
    QString equipCode;    // EQUIP_CODE
    QString callTime;     // F_CALL_TIME
    QString equipLevel;   // F_EQUIP_LEVEL
    QString detail;       // F_DETAIL_EXTEND
    QString findMan;      // F_FIND_MAN
    QString findTeam;     // F_FIND_TEAM
    QString callMan;      // F_CALL_MAN
    QString callTeam;     // F_CALL_TEAM
    bool hasSbdm = false; // the defect table has the equipment code column sbdm
    QString sbdm;
    friend bool operator==(const WaitingDefect&, const WaitingDefect&) = default;
};

// The maintenance department's elimination without a window: loading a waiting defect from the
// equipment database, closing it there in the name of an eliminator from the personnel directory copy of
// the main catalog, and asking the shift account in charge of the equipment to accept the work, by a
// notice in tbl_main and a pop-up datagram. Statements go to the data module's connections; the
// workstation's clock dates the notice and the GUID source names it. Shows no box: every outcome is
// returned with the text the user is told.
//
// Each call has a form for a window, whose thread must not wait (…Later): the statements go to the
// data module's worker and the call returns at once; `done` gets the same outcome on `context`'s
// thread, and does not run when `context` is gone by then. An elimination's statements all run in one
// go (the notice's GUID and date are taken before they are sent), so that a window gone meanwhile
// leaves no defect closed without its acceptance notice; only the pop-up is sent from `context`'s
// thread, by this object, which lives as long as `context` (a form holds its own).
class Elimination {
public:
    explicit Elimination(TDataModule1& dm);

    struct Loaded {
        enum class Status {
            Waiting,    // `defect` holds it
            NotWaiting, // no defect with this code waits for elimination
            Failed,     // the statement failed: `error` is the database's text
        };
        Status status = Status::NotWaiting;
        WaitingDefect defect;
        QString error;
    };
    // The defect `flawCode` (f_code) when it waits for elimination.
    Loaded load(const QString& flawCode);
    void loadLater(const QString& flawCode, QObject* context, std::function<void(const Loaded&)> done);

    struct Result {
        enum class Status {
            Refused,    // nothing written: `message` says why (no eliminator or note, unknown eliminator)
            Failed,     // the eliminator's look-up failed: nothing written, `error` is the database's text
            NotClosed,  // the update failed: nothing written; `message` says so, `error` is the database's text
            NotWaiting, // the update closed nothing: `message` tells where the defect stands now
            NoRequest,  // closed, but no acceptance could be requested: `message` says why
            Eliminated, // closed; `message` is the success. The request is stored and announced as far as
                        // it went: `requestError` holds the text of a failure the user is not told
        };
        Status status = Status::Refused;
        QString message;
        QString error;
        QString requestError;
    };
    // Closes `defect` (as load() returned it for `flawCode`) by the eliminator with the staff number
    // `staff`, with `note`, then asks for its acceptance.
    Result eliminate(const QString& flawCode, const WaitingDefect& defect, const QString& staff, const QString& note);
    // A refusal for want of an eliminator or a note is given to `done` before the call returns.
    void eliminateLater(const QString& flawCode, const WaitingDefect& defect, const QString& staff, const QString& note,
                        QObject* context, std::function<void(const Result&)> done);

private:
    static Loaded loadFrom(TDataModule1& dm, const QString& flawCode);
    // The statements of an elimination that passed the first check, and what they came to: the
    // result, and the address the acceptance pop-up goes to once the notice is stored ("" for none).
    // `newId` and `now` are asked for the notice's GUID and time when it is about to be written.
    struct Steps {
        Result result;
        QString address;
    };
    static Steps eliminateSteps(TDataModule1& dm, const rryxx& user, const QString& flawCode, const WaitingDefect& defect,
                                const QString& staff, const QString& note, const std::function<QString()>& newId,
                                const std::function<QDateTime()>& now);
    static QString noLongerWaiting(TDataModule1& dm, const QString& flawCode);
    static void requestAcceptance(TDataModule1& dm, const rryxx& user, const WaitingDefect& defect, Steps& steps,
                                  const std::function<QString()>& newId, const std::function<QDateTime()>& now);
    // Sends the acceptance pop-up, when the steps stored a notice for an online recipient.
    void announce(const WaitingDefect& defect, Steps& steps);

    TDataModule1& m_dm;
    notices::UdpClient m_udp; // the acceptance pop-up; lives as long as a host name lookup may take
};

} // namespace vek::defects
