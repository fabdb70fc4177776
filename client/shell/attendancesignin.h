#pragma once

#include "core/attendance.h"
#include "widgets/busy.h"

#include <QObject>

class QToolButton;
class QWidget;

namespace vek {

class TDataModule1;

// The "信息中心" group's "上午签到" and "下午签到": each signs the current user in on the data module's
// worker and shows what the sign-in had to say. While one is under way both items are disabled (a
// second click does nothing) and the window shows the busy cursor; the window answers meanwhile.
// Its object name is "attendanceSignIn".
class AttendanceSignIn final : public QObject {
    Q_OBJECT
public:
    AttendanceSignIn(TDataModule1& dm, QWidget* window, QToolButton* morning, QToolButton* afternoon);

    bool busy() const { return m_busy.busy(); }
    void signIn(HalfDay half);

Q_SIGNALS:
    // The sign-in has ended and its message is shown.
    void settled();

private:
    TDataModule1& m_dm;
    BusyState m_busy;
};

} // namespace vek
