#pragma once
// Slow calls made on the GUI thread run on a worker thread while the windows stay alive.
#include <functional>

class QObject;

namespace platform {

// Runs work on a worker thread and waits for it in a local event loop: the windows repaint,
// timers and posted events run, the busy cursor shows, and user input to every window
// (clicks, keys, closing) is dropped until work has ended. Rethrows what work threw. Off the
// GUI thread, or without a GUI application, work runs directly.
void runOffUiThread(const std::function<void()>& work);

// True on the GUI thread while runOffUiThread waits there.
bool offUiCallPending();

// Runs action now when no call is pending; otherwise once the calls have ended and the
// program is back in an event loop, so that an event arriving during a call does not cut
// into the handler that made it. Actions keep their order; one whose context is gone is
// dropped.
void whenNoCallPending(QObject* context, std::function<void()> action);

// Every SOAP call made on the GUI thread goes through runOffUiThread.
void installSoapCallRunner();

}  // namespace platform
