/*
 * Keeps the GUI responsive during a slow call by running it on a worker thread while a local event
 * loop turns on the GUI thread. For that time PendingScope counts the call and filters user input
 * out of the whole application. Since timers and posted events still run, a second call can start
 * inside the first; the counter covers such nesting. Actions handed to whenNoCallPending meanwhile
 * are stored and posted when the outermost call ends.
 */
#include "platform/off_ui_call.h"

#include "platform/busy_cursor.h"
#include "platform/soap/http_rio.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {

// GUI thread only.
int pendingCalls = 0;

// The QPointer turns null when the context is destroyed, which is how postDeferred knows to drop
// the action.
struct Deferred {
    QPointer<QObject> context;
    std::function<void()> action;
};
// Like pendingCalls, touched without a lock and therefore for the GUI thread only.
std::vector<Deferred> deferred;

// Drops what the user does to any window while a call is pending.
class InputBlocker : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        case QEvent::Close:
            // The window system's close button; the program's own closes go through.
            if (!event->spontaneous()) return false;
            // A close event starts out accepted, so swallowing it is not enough: it must be
            // ignored for the window to stay open.
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

void postDeferred()
{
    std::vector<Deferred> actions = std::move(deferred);
    deferred.clear();
    for (Deferred& d : actions) {
        if (!d.context) continue;
        QPointer<QObject> context = d.context;
        // Queued rather than called, because this runs while the handler that made the call is
        // still on the stack. By the time an action's turn comes another call may be pending;
        // going through whenNoCallPending again then puts it back in the list.
        QMetaObject::invokeMethod(
            d.context.data(),
            [context, action = std::move(d.action)]() mutable { whenNoCallPending(context.data(), std::move(action)); },
            Qt::QueuedConnection);
    }
}

class PendingScope {
public:
    explicit PendingScope(QCoreApplication* app) : app_(app)
    {
        ++pendingCalls;
        app_->installEventFilter(&blocker_);
    }
    ~PendingScope()
    {
        app_->removeEventFilter(&blocker_);
        // With one call nested in another the count goes 2, 1, 0, and only the last step releases
        // the actions.
        if (--pendingCalls == 0) postDeferred();
    }
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;

private:
    QCoreApplication* app_;
    InputBlocker blocker_;
};

}  // namespace

void runOffUiThread(const std::function<void()>& work)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    const BusyCursor busy;
    const PendingScope pending(app);
    QEventLoop loop;
    std::exception_ptr error;
    std::thread worker;
    // Only a failure to start the thread is caught below; what work throws is caught inside the
    // thread and kept in error.
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
            // Queued to the GUI thread, so it takes effect even when work ends before loop.exec()
            // has begun; a direct quit at that point would be lost.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();  // no thread to be had: the call runs here
        return;
    }
    // Returns early only when the whole program is told to end; the call is then waited for.
    loop.exec();
    // The thread uses loop, error and work by reference, so it must have ended before they go. The
    // join also makes its write to error visible here.
    worker.join();
    if (error) std::rethrow_exception(error);
}

bool offUiCallPending()
{
    return pendingCalls > 0;
}

void whenNoCallPending(QObject* context, std::function<void()> action)
{
    if (!context) return;
    if (pendingCalls == 0) {
        action();
        return;
    }
    deferred.push_back({context, std::move(action)});
}

void installSoapCallRunner()
{
    soap::SetCallRunner([](const std::function<void()>& work) { runOffUiThread(work); });
}

}  // namespace platform
