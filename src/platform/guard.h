#pragma once
// No exception crosses the event loop: handlers run inside one guard that shows
// the error and lets the program carry on, as a general error handler would. What it shows is
// in the supplier's words (error_text.h); the English detail goes to the error log.
#include <QApplication>
#include <exception>
#include <string>
#include <utility>

namespace platform {

// Shows an error that escaped a handler in the supplier's words and logs its detail.
void reportUnhandled(const std::exception& error);
// The same for something thrown that is no std::exception.
void reportUnhandledUnknown();

// Runs f; an escaping exception is shown and swallowed. Returns false then.
template <typename F>
bool guarded(F&& f)
{
    try {
        std::forward<F>(f)();
        return true;
    } catch (const std::exception& e) {
        reportUnhandled(e);
    } catch (...) {
        reportUnhandledUnknown();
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
