#pragma once

#include "platform/core/sqlite.h"

#include <QObject>

// The data module: it holds a second connection to the ledger that nothing else uses.
class TfrmdataBase : public QObject {
    Q_OBJECT
public:
    explicit TfrmdataBase(QObject* parent = nullptr);
    ~TfrmdataBase() override;

    platform::Database ADOConnection1;

    void DataModuleCreate();
};

extern TfrmdataBase* frmdataBase;
