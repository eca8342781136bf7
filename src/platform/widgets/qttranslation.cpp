/*
 * Loads Qt's base translation for the system locale, else the zh_CN file, and installs it on the
 * application.
 */
#include "platform/widgets/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

QString installQtTranslation(QCoreApplication& application)
{
    // Parented to the application, so an installed translator lives as long as it; one that loads
    // nothing is deleted below.
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        || translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        QCoreApplication::installTranslator(translator);
        return translator->language();
    }
    delete translator;
    return {};
}

} // namespace platform
