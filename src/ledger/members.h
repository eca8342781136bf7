#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LedgerService;
struct LedgerChange;
struct UndoStep;

namespace platform {
class Database;
}

// The family's members: table `member` in the family's order, each with the bill holder names
// that belong to it, and the service's commands that change them. An entry names its member in
// 成员; an empty 成员 is "(未指定)". No widgets.
namespace members {

// How an entry without a member is shown wherever members are listed.
QString unsetText();

// The member of an entry as shown: its name, or "(未指定)" when empty.
QString shownName(const QString& member);

struct Member {
    QString name;
    // WeChat nicknames, Alipay names and accounts that the member's bills name as holder.
    QStringList holderNames;
};

// The members in the family's order; none when the table was never made.
std::vector<Member> list(const platform::Database& ledger);
QStringList names(const platform::Database& ledger);

// The member whose holder names hold `holder` (compared exactly, after trimming); none when no
// member has it. An empty holder belongs to no one.
std::optional<QString> ownerOf(const std::vector<Member>& family, const QString& holder);

// How many entries of `data` name the member.
qint64 entryCount(const platform::Database& ledger, const QString& name);

// Why `name` cannot be a new member's name, as the message says it; empty when it can. `name` is
// taken trimmed.
QString nameProblem(const std::vector<Member>& family, const QString& name);

// The commands (membercommands.cpp): each one typed write of the service, all or nothing; a rename
// or a removal of this computer's own member moves the setting along. Each throws Error with a message
// for the user when the change cannot be made, and writes nothing then.

// Adds a member at the end of the order; returns the name as stored (trimmed).
QString add(LedgerService& ledger, const QString& name);
// Renames a member; every entry, deleted entry and recurring rule of it follows.
void rename(LedgerService& ledger, const QString& from, const QString& to);
// Moves a member one place up (-1) or down (+1) in the order; nothing at either end.
void move(LedgerService& ledger, const QString& name, int step);
// Removes a member. Its entries (and its deleted entries and recurring rules) go to `heir`, a
// member or empty for "(未指定)"; a member with entries needs `heir` to be given.
void remove(LedgerService& ledger, const QString& name, const std::optional<QString>& heir);
// Replaces the member's holder names (blank lines dropped, each trimmed); a name that belongs to
// another member is refused.
void setHolderNames(LedgerService& ledger, const QString& name, const QStringList& holderNames);
// Gives the holder names to the member, creating the member when it does not exist yet, and takes
// them from any other member that had them: the import's answer for a bill of an unknown holder,
// which the family may correct before importing.
void assignHolderNames(LedgerService& ledger, const QString& name, const QStringList& holders);

// The same commands' steps inside one write of the ledger service (LedgerService::addMember and the
// rest), which name what they wrote in `change`.
QString addStep(const platform::Database& db, const QString& name, LedgerChange& change);
void renameStep(const platform::Database& db, const QString& from, const QString& to, LedgerChange& change);
void moveStep(const platform::Database& db, const QString& name, int step, LedgerChange& change);
void removeStep(const platform::Database& db, const QString& name, const std::optional<QString>& heir,
                LedgerChange& change);
void setHolderNamesStep(const platform::Database& db, const QString& name, const QStringList& holderNames,
                        LedgerChange& change);
void assignHolderNamesStep(const platform::Database& db, const QString& name, const QStringList& holders,
                           LedgerChange& change);

// Table `member` as stored, each row its values in the order of ledgerschema::memberColumns(), in
// the order of its rows; none when the table was never made. What Ctrl+Z compares and brings back.
std::vector<QStringList> tableRows(const platform::Database& db);
// Replaces every row of table `member` by `rows`, inside a write of the ledger service.
void writeTableRows(const platform::Database& db, const std::vector<QStringList>& rows);

// After Ctrl+Z took back a rename or a removal (`step`): this computer's own member follows back.
void followUndo(const UndoStep& step);

// This computer's own member: a setting of this computer, kept beside the program in
// "本机成员.txt", not in the ledger. Empty when none is set or the file cannot be read.
QString ownMember();
// Writes the setting (empty: none), replacing the file in one step.
void setOwnMember(const QString& name);

} // namespace members
