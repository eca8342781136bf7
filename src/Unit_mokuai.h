#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct LedgerChange;

// The ledger store and the totals: every statement the program runs on table `data`. Each
// operation reaches the main window's components through Form1 and lets errors go to its caller.

// The texts of the last full refresh; empty from program start until the first one.
extern QString TotalExpenseText;
extern QString TotalIncomeText;
extern QString NetText;
void ResetTotalsTexts();

// What is kept of the rows in memory follows one committed write of the ledger: the totals'
// amounts by the rows it changed, the list's rows across a write of other tables only.
void FollowLedgerChange(const LedgerChange& change);

void OpenLedger();
// Brings a ledger that opened and read as one up to this program's schema version.
void MigrateLedger();
void ReloadAllRecords();
bool ItemNameExists(const QString& itemName);
void InsertEntry(const QString& itemName, const QString& category, const QString& dateText,
                 const QString& kind, const QString& amount, const QString& remark,
                 const QString& member = {}, const QString& account = {}, const QString& toAccount = {},
                 std::optional<qint64> fen = std::nullopt);
void UpdateCurrentEntry(const QString& itemName, const QString& category, const QString& dateText,
                        const QString& kind, const QString& amount, const QString& remark,
                        const QString& member = {});
void PostPendingEdit();
void DeleteCurrentEntry();
void SearchEntries(const QString& column, const QString& keyword);
// Shows the entries that name the account, as 账户 or as 对方账户.
void ShowAccountEntries(const QString& account);
void FilterEntriesByDate(const QString& dateText);

// The grid's widths of columns 0 to 6; fails when the result has fewer than seven columns.
void SetGridColumnWidths();

void RefreshListAndTotals();
// Reads the list again with its search or date kept, so that new rows show where they match, and
// the totals.
void RefreshShownRowsAndTotals();
// The four totals steps of the full refresh, in their order.
void RefreshTotals();
void CollectExpenseAmounts();
void SumExpenseAmounts();
void CollectIncomeAmounts();
void SumIncomeAmountsAndNet();
// After a write that reloaded only the rows (the edit tab's timed save, a confirmed delete): the
// whole ledger's totals in panels 2 and 3, while panel 4 keeps the write's outcome and the list
// stands where the reload left it.
void RefreshTotalsKeepingOutcome();
// After a write that left the list as it was (the edit tab's save under a new name, with the editor
// still open on its row): the whole ledger's totals in panels 2 to 4, read beside the list, whose
// rows, filter and current row stay.
void RefreshTotalsBesideList();

void DateViewTotals(const QString& dateText);
