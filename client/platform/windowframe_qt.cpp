/*
 * Reads and sets a top-level window's frame through Qt's frame and client geometries alone;
 * outside Windows the public calls pass straight to these.
 */
#include "windowframe.h"

#include <QWidget>

namespace vek::platform {

namespace detail {

QMargins qtWindowFrame(QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    // Each margin is the gap between frame and client edge: a frame at (100,100) and client at
    // (108,131) give left 8 and top 31.
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

void setQtOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize)
{
    const QSize client = outer.size().shrunkBy(qtWindowFrame(window));
    if (fixedSize)
        window->setFixedSize(client);
    else
        window->resize(client);
    // A window's position is that of its frame.
    window->move(outer.topLeft());
}

} // namespace detail

#ifndef Q_OS_WIN
QMargins windowFrame(QWidget* window)
{
    return detail::qtWindowFrame(window);
}

void setOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize)
{
    detail::setQtOuterGeometry(window, outer, fixedSize);
}
#endif

} // namespace vek::platform
