// What the import's fuzz targets share: a check that ends the run, and the application the
// readers need.
#pragma once

#include <QCoreApplication>
#include <QLocale>

#include <cstdlib>

namespace fuzzsupport {

// Aborts, so that libFuzzer keeps the input, when what the code promises does not hold.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The application and the zh_CN locale (date text yyyy/M/d) every run reads with.
inline void startApplication(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

} // namespace fuzzsupport
