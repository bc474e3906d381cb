#include "qt_application.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace bench {

namespace {

template <class Application>
void ensure()
{
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "vessoly-bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new Application(argc, argv);
    (void)app;
}

}  // namespace

void ensureWidgetApplication() { ensure<QApplication>(); }

void ensureGuiApplication() { ensure<QGuiApplication>(); }

}  // namespace bench
