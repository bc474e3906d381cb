#pragma once
// The Qt application of a command that draws or shows windows: made once, without a display
// unless QT_QPA_PLATFORM names one, and kept to the end of the process.

namespace bench {

// A widget application, unless an application exists already.
void ensureWidgetApplication();
// A GUI application without widgets (fonts and painting only), unless one exists already.
void ensureGuiApplication();

}  // namespace bench
