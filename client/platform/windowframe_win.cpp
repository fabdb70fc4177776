#include "windowframe.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace vek::platform {

namespace {

// Only the Windows platform plugin makes native windows; offscreen (the suites) has none.
bool nativeWindows()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

} // namespace

QMargins windowFrame(QWidget* window)
{
    if (!nativeWindows())
        return detail::qtWindowFrame(window);
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    if (!::GetWindowRect(hwnd, &outer) || !::GetClientRect(hwnd, &client) || !::ClientToScreen(hwnd, &origin))
        return {};
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound((origin.x - outer.left) / ratio), qRound((origin.y - outer.top) / ratio),
                    qRound((outer.right - origin.x - client.right) / ratio),
                    qRound((outer.bottom - origin.y - client.bottom) / ratio));
}

void setOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize)
{
    if (!nativeWindows()) {
        detail::setQtOuterGeometry(window, outer, fixedSize);
        return;
    }
    const QMargins frame = windowFrame(window);
    const QSize client = outer.size().shrunkBy(frame);
    // Qt's own size limits and resizes count the frame Qt knows of, which may still be wrong: the
    // limits are set in client terms, then the system is given the outer rectangle itself.
    if (fixedSize)
        window->setFixedSize(client);
    else
        window->resize(client);
    const qreal ratio = window->devicePixelRatioF();
    ::SetWindowPos(reinterpret_cast<HWND>(window->winId()), nullptr, qRound(outer.x() * ratio), qRound(outer.y() * ratio),
                   qRound(outer.width() * ratio), qRound(outer.height() * ratio),
                   SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

} // namespace vek::platform
