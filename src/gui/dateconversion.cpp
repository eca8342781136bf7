#include "gui/dateconversion.h"

#include "ledger/ledgerdates.h"
#include "ledger/ledgerservice.h"

#include "platform/core/sqlite.h"
#include "platform/widgets/dialogs.h"

int offerDateConversion(LedgerService& ledger)
{
    const platform::Database* db = ledger.database();
    // A ledger opened read-only cannot take the conversion: it is not offered.
    if (!db || !db->isOpen() || db->isReadOnly())
        return 0;
    const ledgerdates::Scan found = ledgerdates::scan(*db);
    // Dates that read as no one day alone are not asked about at every start: the reports' note
    // counts them, and they are listed whenever there is something to convert.
    if (found.conversions.empty())
        return 0;
    const platform::BoxAnswer answer = platform::showBox({ledgerdates::questionText(found), QStringLiteral("转换日期"),
                                                          QMessageBox::Question, platform::BoxRequest::Buttons::YesNo});
    if (answer != platform::BoxAnswer::Yes)
        return 0;
    return ledger.convertDates(found.conversions);
}
