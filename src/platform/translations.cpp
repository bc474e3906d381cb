#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {
QTranslator* install(const char* catalogue)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QString::fromUtf8(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}
}  // namespace

QTranslator* installQtTranslations()
{
    if (!QCoreApplication::instance()) return nullptr;
    install("qtwebengine_zh_CN");
    // The meta catalogue brings the base catalogue of the widgets with it.
    return install("qt_zh_CN");
}

}  // namespace platform
