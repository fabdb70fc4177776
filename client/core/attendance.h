#pragma once

#include <QString>

#include <functional>

class QObject;

namespace vek {

namespace db {
class Query;
}
struct rryxx;
class Workstation;
class TDataModule1;

// What a sign-in has to say: a message for the user, or an error of the database that the
// application's error box shows.
struct SignInResult {
    bool error = false;
    QString text;
};

// Attendance sign-in of the main window's "信息中心" group for `user`, run on the query qry_qd
// (service centre). All times are the database server's; the result is the one message to show.
// The sign-in's identity is a GUID of `workstation`.
SignInResult attendanceMorning(db::Query& qry_qd, const rryxx& user, const Workstation& workstation);   // "上午签到"
SignInResult attendanceAfternoon(db::Query& qry_qd, const rryxx& user, const Workstation& workstation); // "下午签到"

// The same for a window, whose thread must not wait: the GUID is taken at once (a failure to make one
// is given to `done` before the call returns), the statements go to the data module's worker on the
// service centre's connection for the current user, and `done` gets the result on `context`'s thread,
// unless `context` is gone by then.
enum class HalfDay { Morning, Afternoon };
void attendanceLater(TDataModule1& dm, HalfDay half, QObject* context, std::function<void(const SignInResult&)> done);

} // namespace vek
