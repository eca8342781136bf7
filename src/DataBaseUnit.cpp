#include "DataBaseUnit.h"

#include "platform/core/errors.h"
#include "platform/core/programfolder.h"

TfrmdataBase* frmdataBase = nullptr;

TfrmdataBase::TfrmdataBase(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frmdataBase"));
}

TfrmdataBase::~TfrmdataBase()
{
    if (frmdataBase == this)
        frmdataBase = nullptr;
}

void TfrmdataBase::DataModuleCreate()
{
    ADOConnection1.close();
    try {
        ADOConnection1.openExisting(platform::programFolder() + QStringLiteral("data.mdb"));
    } catch (const platform::Error&) {
        // This connection is never used; a failure to open it changes nothing.
    }
}
