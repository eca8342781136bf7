#include "ledger/members.h"
#include "ledger/ledgerservice.h"

// The member commands as the windows call them: the service writes the ledger; this computer's own
// member, a setting beside the program and not in the ledger, follows a rename or a removal.
namespace members {

QString add(LedgerService& ledger, const QString& name)
{
    return ledger.addMember(name);
}

void rename(LedgerService& ledger, const QString& from, const QString& to)
{
    const QString trimmed = to.trimmed();
    if (trimmed == from)
        return;
    ledger.renameMember(from, trimmed);
    if (ownMember() == from)
        setOwnMember(trimmed);
}

void move(LedgerService& ledger, const QString& name, int step)
{
    ledger.moveMember(name, step);
}

void remove(LedgerService& ledger, const QString& name, const std::optional<QString>& heir)
{
    ledger.removeMember(name, heir);
    if (ownMember() == name)
        setOwnMember({});
}

void setHolderNames(LedgerService& ledger, const QString& name, const QStringList& holderNames)
{
    ledger.setHolderNames(name, holderNames);
}

void assignHolderNames(LedgerService& ledger, const QString& name, const QStringList& holders)
{
    ledger.assignHolderNames(name, holders);
}

} // namespace members
