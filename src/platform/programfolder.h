#pragma once

#include <QString>

namespace platform {

// The folder of the running executable, ending in "/": data.mdb, XMLB.txt and the backups live here.
QString programFolder();

// Points programFolder() at another folder (tests); an empty text restores the executable's folder.
void setProgramFolder(const QString& folder);

} // namespace platform
