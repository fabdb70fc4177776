#include "windowframe.h"

#include <QWidget>

namespace vek::platform {

QMargins windowFrame(QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

void setOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize)
{
    const QMargins frame = windowFrame(window);
    const QSize client = outer.size().shrunkBy(frame);
    if (fixedSize)
        window->setFixedSize(client);
    else
        window->resize(client);
    // A window's position is that of its frame.
    window->move(outer.topLeft());
}

} // namespace vek::platform
