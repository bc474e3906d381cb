/*
 * The constructor pushes a wait cursor and records that it did, and the destructor pops one only
 * then, keeping Qt's override stack balanced.
 */
#include "platform/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace platform {

BusyCursor::BusyCursor()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    shown_ = true;
}

BusyCursor::~BusyCursor()
{
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace platform
