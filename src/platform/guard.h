#pragma once
// No exception crosses the event loop: handlers run inside one guard that shows
// the error and lets the program carry on, as a general error handler would.
#include <QApplication>
#include <exception>
#include <string>
#include <utility>

namespace platform {

// Shows the message of an error that escaped a handler.
void reportUnhandled(const std::string& message);

// Runs f; an escaping exception is shown and swallowed. Returns false then.
template <typename F>
bool guarded(F&& f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        reportUnhandled(e.what());
    } catch (...) {
        reportUnhandled("unknown error");
    }
    return false;
}

// The application object: every event is delivered inside the guard.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace platform
