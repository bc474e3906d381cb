#include "platform/browser_sandbox.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {

bool turnBrowserSandboxOffForRoot()
{
    if (geteuid() != 0) return false;
    // Read by the browser engine when it starts; the engine adds its no-sandbox switch.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return true;
}

}  // namespace platform
