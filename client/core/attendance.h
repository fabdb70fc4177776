#pragma once

#include <QString>

namespace vek {

namespace db {
class Query;
}
struct rryxx;
class Workstation;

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

} // namespace vek
