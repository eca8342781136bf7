#pragma once

#include "import/importrows.h"
#include "import/importtable.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class LedgerService;

namespace platform {
class Database;
class Dataset;
} // namespace platform

// The ledger's entries out to a CSV file and in from one: the file's format, the checks an
// imported row passes, and the one-transaction write. No window code.
namespace ledgertransfer {

// The columns of an export's header row, in the grid's order.
QStringList exportColumns();

// The export's proposed file name for a date text: "/" and "\" become "-", then "_导出.csv".
QString exportFileName(const QString& dateText);

// A text that a spreadsheet would run as a formula gets a leading "'", so it shows as text:
// the first character after any leading "'" is "=", "+", "-", "@", TAB or CR. (Counting the
// "'"s already there makes the way back exact for texts that begin with "'" themselves.)
QString protectFormula(const QString& text);
// Removes exactly the one "'" that protectFormula added.
QString unprotectFormula(const QString& text);

// The rows of `shown` as a CSV file: UTF-8 with its byte-order mark, CRLF line ends, the header
// row, then every row's stored texts in the header's order, quoted where needed. The text
// columns are protected from running as formulas; 编号 and an amount the totals can read are
// written unchanged. Throws Error when `shown` lacks one of the columns.
QByteArray exportCsv(const platform::Dataset& shown);

// The entries of the tables read from the files chosen for one import, in their order: each
// table whose first record names the ledger's 项目名称 column is a plain CSV of entries, whatever
// its texts hold (so an export always imports as one); else a payment service's bill when one is
// recognised; else a plain CSV whose header must name the columns. Throws Error with the reason
// (and the file's name when there are several) when a table cannot be imported at all (empty, no
// data rows, a bill without rows, no 项目名称 column, a quote never closed).
importrows::Source readTables(std::vector<importtable::Table> tables);
// One file's bytes, of any kind importtable reads; an encrypted ZIP is refused, as no one is asked.
importrows::Source readImport(const QByteArray& bytes, const QString& fileName = QStringLiteral("文件"));

// Gives every row its verdict: the add tab's checks (name and category not empty, the kind
// "支出" or "收入" after trimming, an amount the totals can read or none) and a name that is
// neither in the ledger nor on an earlier row that is imported. A reason a row already has stays.
void checkRows(std::vector<importrows::Row>& rows, const QSet<QString>& namesInLedger);

// The verdict as the preview shows it: "导入" or "跳过: <reason>"; a proposed family-internal
// transfer "不导入: 家庭内部转账", or "导入: 家庭内部转账" once ticked; likewise "可能重复 (<row>)"
// and "账户间转账 (<why>)".
QString verdictText(const importrows::Row& row);

// The kind of a family-internal transfer that the family imports all the same: "家庭内部转账".
QString internalTransferKind();
// The kind of a ticked move between the family's own accounts (a card repaid, money to 余额宝):
// "转账", which neither total counts.
QString accountTransferKind();

struct Counts {
    int toImport = 0;
    int skipped = 0;
    // The amounts of the rows to import, as the totals count them.
    qint64 expense = 0;
    qint64 income = 0;
    // The rows proposed as family-internal transfers, ticked or not, and their amounts.
    int internal = 0;
    qint64 internalSum = 0;
    // The rows proposed as moves between the family's accounts; as possible duplicates of an entry
    // in the ledger; as merged into another file's row of the same purchase (ticked or not).
    int transfers = 0;
    qint64 transferSum = 0;
    int duplicates = 0;
    qint64 duplicateSum = 0;
    int merged = 0;
    qint64 mergedSum = 0;
};
Counts countsOf(const std::vector<importrows::Row>& rows);
// "将导入 N 条, 跳过 M 条"; with the sums for a recognised bill.
QString countsText(const importrows::Source& source, const Counts& counts);

// Inserts every row without a skip reason (a family-internal transfer only when ticked, with the
// kind "家庭内部转账") as one command of the service and returns how many:
// either all of them are in the ledger afterwards or none is. Throws Error saying that nothing
// was written.
int writeRows(LedgerService& ledger, const std::vector<importrows::Row>& rows);

} // namespace ledgertransfer
