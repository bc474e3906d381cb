/*
 * Turns exceptions that escape an event handler into a message on screen, with the original text
 * logged where it differs from what is shown.
 */
#include "platform/guard.h"

#include "platform/dialogs.h"
#include "platform/error_text.h"

namespace platform {

void reportUnhandled(const std::exception& error)
{
    const std::string shown = supplierMessage(error);
    if (shown != error.what()) logErrorDetail(error.what());
    showMessage(shown);
}

void reportUnhandledUnknown()
{
    logErrorDetail("an error of unknown type");
    showMessage(unknownErrorMessage());
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Stays false when the handler throws, so Qt sees the event as not handled.
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace platform
