#pragma once

// What the window system itself sends: a close request (the title bar's close
// button) and input, queued as the platform queues them, so that they reach
// the program through its event loop as a user's would.

#include <QPointF>
#include <QWidget>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

namespace corvatrix::test {

inline void requestClose(QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window->windowHandle());
}

// A left click at a point of a widget of a shown window.
inline void windowSystemClick(QWidget* widget, QPoint at)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF local = widget->mapTo(widget->window(), at);
    const QPointF global = widget->mapToGlobal(at);
    using WSI = QWindowSystemInterface;
    WSI::handleMouseEvent<WSI::AsynchronousDelivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
    WSI::handleMouseEvent<WSI::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

inline void windowSystemKey(QWidget* widget, int key)
{
    QWindow* window = widget->window()->windowHandle();
    using WSI = QWindowSystemInterface;
    WSI::handleKeyEvent<WSI::AsynchronousDelivery>(window, QEvent::KeyPress, key, Qt::NoModifier);
    WSI::handleKeyEvent<WSI::AsynchronousDelivery>(window, QEvent::KeyRelease, key, Qt::NoModifier);
}

}  // namespace corvatrix::test
