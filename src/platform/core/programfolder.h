#pragma once

#include <QString>

namespace platform {

// The folder of the program's files, ending in "/": data.mdb, XMLB.txt and the backups live here.
// Decided once per run by locateProgramFolder() for the running executable and the user's data
// folder ($XDG_DATA_HOME/kestrilan).
QString programFolder();

// Points programFolder() at another folder (tests); an empty text restores the folder decided
// for the running executable.
void setProgramFolder(const QString& folder);

// The program folder for an executable in executableFolder, without a trailing "/":
// - the executable's own folder when it holds data.mdb (a portable copy, a build folder);
// - else userDataFolder when an empty ledger template is installed at
//   executableFolder/../share/kestrilan/data.mdb: the folder is made (mode 0700) when missing and
//   the template copied in as data.mdb when no ledger is there (an existing one is never
//   replaced); a copy that fails leaves no data.mdb behind, so the start fails as without a ledger;
// - else the executable's folder, which then has no ledger.
QString locateProgramFolder(const QString& executableFolder, const QString& userDataFolder);

// The path of the ledger template that an installed copy of the executable in executableFolder
// starts from.
QString ledgerTemplatePath(const QString& executableFolder);

} // namespace platform
