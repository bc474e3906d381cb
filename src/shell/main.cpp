// Vessoly: the supplier's bid client.
#include "platform/heap.h"
#include "shell/Startup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    platform::returnLargeBuffersToTheSystem();
    // The embedded browsers need shared OpenGL contexts, set before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return RunClient(argc, argv);
}
