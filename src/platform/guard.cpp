#include "platform/guard.h"

#include "platform/dialogs.h"

namespace platform {

void reportUnhandled(const std::string& message)
{
    showMessage(message);
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace platform
