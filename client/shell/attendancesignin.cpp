/*
 * Connects the morning and afternoon buttons to signIn, which brackets each sign-in in the
 * BusyState. It begins before attendanceLater and ends once the result arrives.
 */
#include "attendancesignin.h"

#include "widgets/errorbox.h"

#include <QToolButton>

namespace vek {

AttendanceSignIn::AttendanceSignIn(TDataModule1& dm, QWidget* window, QToolButton* morning, QToolButton* afternoon)
    : QObject(window), m_dm(dm), m_busy(window, [this] { Q_EMIT settled(); })
{
    setObjectName(QStringLiteral("attendanceSignIn"));
    m_busy.setButtons({morning, afternoon});
    connect(morning, &QToolButton::clicked, this, [this] { signIn(HalfDay::Morning); });
    connect(afternoon, &QToolButton::clicked, this, [this] { signIn(HalfDay::Afternoon); });
}

void AttendanceSignIn::signIn(HalfDay half)
{
    // This also drops a direct call made while a sign-in is still under way, so the busy count
    // stays at one.
    if (busy())
        return;
    m_busy.begin();
    attendanceLater(m_dm, half, this, [this](const SignInResult& result) {
        // The result is shown inside end, after the buttons come back and before settled is
        // emitted.
        m_busy.end([&] { showSignIn(result); });
    });
}

} // namespace vek
