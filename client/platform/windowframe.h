#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace vek::platform {

// The frame the window system puts around a top-level window (title bar and borders) as margins
// around its client area. On Windows the frame of the native window as the system laid it out for
// the window's style, known as soon as the native window exists (Qt's own figure lags behind until
// the window has been on screen); elsewhere what Qt has learned from the window manager.
QMargins windowFrame(QWidget* window);

// Gives a top-level window the outer geometry `outer`, frame included: the client area becomes
// `outer` less the frame, fixed at that size when `fixedSize` is set.
void setOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize);

namespace detail {
// The same through Qt alone: the platforms without native windows of their own (offscreen, X11).
QMargins qtWindowFrame(QWidget* window);
void setQtOuterGeometry(QWidget* window, const QRect& outer, bool fixedSize);
} // namespace detail

} // namespace vek::platform
