#include "import/ledgertransfer.h"

#include "import/billimport.h"
#include "import/statementbills.h"
#include "import/csv.h"
#include "ledger/entryrules.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/core/convert.h"
#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/core/sqlite.h"
#include "platform/core/textfile.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

namespace ledgertransfer {

namespace {

using ledgerschema::Table;

// True when a spreadsheet would run the text as a formula once the "'"s before it are taken
// away: that is what the export protects, and what the import takes one "'" off again. The
// characters concerned are all ASCII, so stored UTF-8 bytes are judged the same as text.
template <typename Text>
bool runsAsFormula(const Text& text)
{
    auto i = text.begin();
    while (i != text.end() && *i == '\'')
        ++i;
    if (i == text.end())
        return false;
    const auto first = *i;
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}

// A header name as shown in a message: printable and short, whatever the file held.
QString shownColumnName(const QString& name)
{
    QString shown;
    for (const QChar c : name)
        shown += c.isPrint() ? c : QChar(u'?');
    if (shown.size() > 20)
        shown = shown.left(20) + QStringLiteral("…");
    return shown;
}

QString foundColumnsText(const QStringList& header)
{
    QStringList names;
    for (const QString& name : header) {
        if (names.size() == 10) {
            names.append(QStringLiteral("…"));
            break;
        }
        names.append(QStringLiteral("“") + shownColumnName(name) + QStringLiteral("”"));
    }
    return names.isEmpty() ? QStringLiteral("(无)") : names.join(QStringLiteral(", "));
}

platform::Error refused(const QString& reason)
{
    return platform::Error(QStringLiteral("不能导入: ") + reason);
}

platform::Error nothingWritten(const QString& reason)
{
    return platform::Error(QStringLiteral("导入失败,没有写入任何记录: ") + reason);
}

} // namespace

QStringList exportColumns()
{
    return ledgerschema::dataColumns();
}

QString exportFileName(const QString& dateText)
{
    QString name = dateText;
    name.replace(u'/', u'-').replace(u'\\', u'-');
    return name + QStringLiteral("_导出.csv");
}

QString protectFormula(const QString& text)
{
    return runsAsFormula(text) ? u'\'' + text : text;
}

QString unprotectFormula(const QString& text)
{
    return text.startsWith(u'\'') && runsAsFormula(text) ? text.mid(1) : text;
}

QByteArray exportCsv(const platform::Dataset& shown)
{
    QStringList columns = exportColumns();
    const int rows = shown.isActive() ? shown.recordCount() : 0;
    // A read-only ledger of an older version was never given the newer columns: its export has
    // the columns it has.
    for (const QString& newer : {ledgerschema::memberColumn(), ledgerschema::accountColumn(), ledgerschema::toAccountColumn()}) {
        if (shown.isActive() && shown.fieldIndex(newer) < 0)
            columns.removeOne(newer);
    }
    std::vector<int> index;
    for (const QString& column : columns) {
        const int i = shown.fieldIndex(column);
        if (i < 0 && shown.isActive())
            throw platform::Error(QStringLiteral("不能导出: 账本中没有“%1”列").arg(column));
        index.push_back(i);
    }
    const int numberColumn = 0;
    // 编号, then the entry's values: the amount is Entry's fifth.
    const int amountColumn = 1 + 4;

    // The stored UTF-8 bytes go out as they are: a large ledger costs no text conversions.
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF") + columns.join(u',').toUtf8() + "\r\n";
    out.reserve(out.size() + qsizetype(rows) * 96);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < int(index.size()); ++c) {
            const std::string_view stored = shown.storedUtf8(row, index[std::size_t(c)]);
            if (c > 0)
                out.append(',');
            // An amount the totals read is a number to the spreadsheet too, "-5" included.
            const bool protect = c != numberColumn && runsAsFormula(stored)
                                 && (c != amountColumn || !ledgerrules::amountOf(stored).readable());
            if (!protect) {
                csv::appendQuoted(out, stored);
                continue;
            }
            std::string guarded = "'";
            guarded.append(stored);
            csv::appendQuoted(out, guarded);
        }
        out.append("\r\n");
    }
    return out;
}

namespace {

// Why a table cannot be imported, before it is said which file it came from (unless it says so).
struct Refusal {
    QString reason;
    bool namesFile = false;
};

bool isBlankRecord(const csv::Table& table, std::size_t r)
{
    for (qsizetype c = 0; c < table.width(r); ++c) {
        if (!platform::trimText(table.cell(r, c).toString()).isEmpty())
            return false;
    }
    return true;
}

std::size_t firstFilledRecord(const csv::Table& table)
{
    std::size_t first = 0;
    while (first < table.size() && isBlankRecord(table, first))
        ++first;
    return first;
}

// Lines of blanks before the header hold nothing.
void dropLeadingBlankRecords(csv::Table& table)
{
    table.removeFirst(firstFilledRecord(table));
}

QStringList headerOf(const csv::Table& table)
{
    const std::size_t first = firstFilledRecord(table);
    QStringList header = first == table.size() ? QStringList() : table.record(first);
    for (QString& name : header)
        name = platform::trimText(name);
    if (!header.isEmpty() && header.front().startsWith(QChar(0xFEFF)))
        header.front().remove(0, 1);
    return header;
}

// A date cell of a workbook, which the sheet reader writes as "yyyy-MM-dd 00:00:00", in the
// ledger's own date text, as the family would have typed it; any other text as it stands.
QString ledgerDateOf(const QString& cell)
{
    static const QRegularExpression dateCell(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) 00:00:00$"));
    const QRegularExpressionMatch match = dateCell.match(cell);
    const QDate date = match.hasMatch()
                           ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
                           : QDate();
    return date.isValid() ? platform::dateText(date) : cell;
}

// The plain CSV reader on a table whose header names the columns.
importrows::Source readPlain(importtable::Table table)
{
    csv::Table& cells = table.cells;
    dropLeadingBlankRecords(cells);
    if (cells.empty())
        throw Refusal{cells.error.isEmpty() ? QStringLiteral("文件是空的") : cells.error};

    const QStringList header = headerOf(cells);
    const QStringList& entryColumns = ledgerschema::entryColumns();
    // A file of fewer columns (the design's seven, or an export made before accounts) comes with
    // an empty member and empty accounts.
    std::array<qsizetype, 9> at{};
    for (std::size_t i = 0; i < at.size(); ++i)
        at[i] = header.indexOf(entryColumns.at(qsizetype(i)));
    // Not one of the ledger's columns, and no bill: a file of another kind, said in plain words.
    if (std::all_of(at.begin(), at.end(), [](qsizetype column) { return column < 0; }))
        throw Refusal{importtable::unrecognisedText(table), true};
    if (!cells.error.isEmpty())
        throw Refusal{cells.error};
    if (at[0] < 0)
        throw Refusal{QStringLiteral("文件中没有“项目名称”列。找到的列: ") + foundColumnsText(cells.record(0))};
    if (cells.size() == 1)
        throw Refusal{QStringLiteral("文件中只有标题行,没有记录")};

    importrows::Source source;
    source.rows.reserve(cells.size() - 1);
    // The columns whose texts repeat from row to row are held once; names and remarks are the rows' own.
    importrows::SharedTexts shared;
    for (std::size_t r = 1; r < cells.size(); ++r) {
        const qsizetype width = cells.width(r);
        importrows::Row row;
        std::array<QString*, 9> fields{&row.itemName, &row.category, &row.dateText, &row.kind,   &row.amount,
                                       &row.remark,   &row.member,   &row.account,  &row.toAccount};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (at[i] >= 0 && at[i] < width)
                *fields[i] = unprotectFormula(cells.cell(r, at[i]).toString());
        }
        if (table.fromWorkbook)
            row.dateText = ledgerDateOf(row.dateText);
        for (QString* repeated : {&row.category, &row.dateText, &row.kind, &row.amount, &row.member, &row.account,
                                  &row.toAccount})
            *repeated = shared(*repeated);
        if (width > header.size())
            row.skipReason = QStringLiteral("字段数 %1 多于标题行的 %2").arg(QString::number(width), QString::number(header.size()));
        source.rows.push_back(std::move(row));
    }
    return source;
}

importrows::Source readTable(importtable::Table table)
{
    // The ledger's own columns first: no text inside an export can make it read as a bill.
    if (!headerOf(table.cells).contains(ledgerschema::entryColumns().front())) {
        if (std::optional<importrows::Source> bill = billimport::readBill(table.cells)) {
            // A bill without a single row has nothing to show row by row: refused as a plain CSV
            // with its header alone is.
            if (bill->rows.empty())
                throw Refusal{bill->title + QStringLiteral("中只有标题行,没有交易记录")};
            return std::move(*bill);
        }
        if (std::optional<importrows::Source> statement = statementbills::readStatement(table.cells)) {
            if (statement->rows.empty())
                throw Refusal{statement->title + QStringLiteral("中只有标题行,没有交易记录")};
            return std::move(*statement);
        }
    }
    return readPlain(std::move(table));
}

} // namespace

importrows::Source readTables(std::vector<importtable::Table> tables)
{
    const bool several = tables.size() > 1;
    importrows::Source all;
    QStringList titles;
    for (importtable::Table& table : tables) {
        const QString name = table.name;
        importrows::Source one;
        try {
            one = readTable(std::move(table));
        } catch (const Refusal& refusal) {
            throw refused(several && !refusal.namesFile ? QStringLiteral("“") + name + QStringLiteral("”: ") + refusal.reason
                                                        : refusal.reason);
        }
        // A bill names one holder: its rows are that holder's.
        if (!one.holders.empty()) {
            for (importrows::Row& row : one.rows)
                row.holder = int(all.holders.size());
        }
        for (importrows::BillHolder& holder : one.holders) {
            holder.file = name;
            all.holders.push_back(std::move(holder));
        }
        if (!one.title.isEmpty() && !titles.contains(one.title))
            titles.append(one.title);
        if (several && !one.ownSummary.isEmpty())
            one.ownSummary.front().prepend(name + QStringLiteral(": "));
        all.ownSummary += one.ownSummary;
        if (all.rows.empty())
            all.rows = std::move(one.rows);
        else
            all.rows.insert(all.rows.end(), std::make_move_iterator(one.rows.begin()),
                            std::make_move_iterator(one.rows.end()));
    }
    all.title = titles.join(QStringLiteral("、"));
    billimport::numberBillKeys(all.rows);
    return all;
}

importrows::Source readImport(const QByteArray& bytes, const QString& fileName)
{
    std::optional<std::vector<importtable::Table>> tables = importtable::readFile(fileName, bytes);
    return readTables(tables ? std::move(*tables) : std::vector<importtable::Table>());
}

void checkRows(std::vector<importrows::Row>& rows, const QSet<QString>& namesInLedger)
{
    QSet<QString> importedNames;
    for (importrows::Row& row : rows) {
        if (!row.skipReason.isEmpty())
            continue;
        switch (entryrules::entryProblem(row)) {
        case entryrules::EntryProblem::NoName:
            row.skipReason = QStringLiteral("项目名称为空");
            continue;
        case entryrules::EntryProblem::NoCategory:
            row.skipReason = QStringLiteral("项目类别为空");
            continue;
        case entryrules::EntryProblem::NoKind:
            row.skipReason = QStringLiteral("支出或收入不是“支出”或“收入”");
            continue;
        case entryrules::EntryProblem::UnreadableAmount:
            row.skipReason = QStringLiteral("金额“%1”不是有效的整数").arg(row.amount);
            continue;
        case entryrules::EntryProblem::NoAmount: // the totals read an empty amount as none
        case entryrules::EntryProblem::None:
            break;
        }
        if (namesInLedger.contains(row.itemName) || importedNames.contains(row.itemName))
            row.skipReason = QStringLiteral("已存在相同的项目名称");
        else
            importedNames.insert(row.itemName);
    }
}

QString verdictText(const importrows::Row& row)
{
    if (!row.skipReason.isEmpty())
        return QStringLiteral("跳过: ") + row.skipReason;
    const QString decided = row.internalTicked ? QStringLiteral("导入: ") : QStringLiteral("不导入: ");
    if (row.internalTransfer)
        return decided + QStringLiteral("家庭内部转账");
    if (!row.duplicateOf.isEmpty())
        return decided + QStringLiteral("可能重复 (") + row.duplicateOf + u')';
    if (!row.transferReason.isEmpty())
        return decided + QStringLiteral("账户间转账 (") + row.transferReason + u')';
    if (!row.mergedFrom.isEmpty())
        return QStringLiteral("导入 (合并: ") + row.mergedFrom + u')';
    return QStringLiteral("导入");
}

QString internalTransferKind()
{
    return QStringLiteral("家庭内部转账");
}

QString accountTransferKind()
{
    return QStringLiteral("转账");
}

Counts countsOf(const std::vector<importrows::Row>& rows)
{
    Counts counts;
    for (const importrows::Row& row : rows) {
        const qint64 amount = ledgerrules::amountOf(row.amount).value;
        if (!row.skipReason.isEmpty()) {
            ++counts.skipped;
            continue;
        }
        if (row.isProposal()) {
            // Counted apart; a ticked one is imported (a transfer with a kind that neither total counts).
            int& count = row.internalTransfer        ? counts.internal
                         : row.merged                 ? counts.merged
                         : !row.duplicateOf.isEmpty() ? counts.duplicates
                                                      : counts.transfers;
            qint64& sum = row.internalTransfer        ? counts.internalSum
                          : row.merged                 ? counts.mergedSum
                          : !row.duplicateOf.isEmpty() ? counts.duplicateSum
                                                       : counts.transferSum;
            ++count;
            sum += amount;
            if (!row.internalTicked)
                continue;
            ++counts.toImport;
            if (row.internalTransfer || row.duplicateOf.isEmpty())
                continue;
        } else {
            ++counts.toImport;
        }
        const ledgerrules::Kind kind = ledgerrules::kindOf(row.kind);
        if (kind == ledgerrules::Kind::Neither)
            continue;
        (kind == ledgerrules::Kind::Expense ? counts.expense : counts.income) += amount;
    }
    return counts;
}

QString countsText(const importrows::Source& source, const Counts& counts)
{
    QString text = source.title.isEmpty()
                       ? QStringLiteral("将导入 %1 条, 跳过 %2 条").arg(counts.toImport).arg(counts.skipped)
                       : QStringLiteral("将导入 %1 条, 支出 %2 元, 收入 %3 元, 跳过 %4 条")
                             .arg(counts.toImport)
                             .arg(platform::intText(counts.expense), platform::intText(counts.income))
                             .arg(counts.skipped);
    const auto part = [&text](const QString& what, int count, qint64 sum, const QString& tail) {
        if (count > 0)
            text += QStringLiteral("; ") + what + u' ' + platform::intText(count) + QStringLiteral(" 条, 共 ")
                    + platform::intText(sum) + QStringLiteral(" 元") + tail;
    };
    part(QStringLiteral("家庭内部转账"), counts.internal, counts.internalSum, QStringLiteral(" (不计入支出和收入)"));
    part(QStringLiteral("账户间转账"), counts.transfers, counts.transferSum, QStringLiteral(" (不计入支出和收入)"));
    part(QStringLiteral("已合并"), counts.merged, counts.mergedSum, QStringLiteral(" (同一笔交易, 不重复导入)"));
    part(QStringLiteral("可能重复"), counts.duplicates, counts.duplicateSum, QStringLiteral(" (账本中已有, 暂不导入)"));
    return text;
}

int writeRows(LedgerService& ledger, const std::vector<importrows::Row>& rows)
{
    std::vector<Entry> entries;
    // A bill row is the same entry on every computer that imports the bill: it goes in by its key.
    QStringList keys;
    for (const importrows::Row& row : rows) {
        if (!row.skipReason.isEmpty() || (row.isProposal() && !row.internalTicked))
            continue;
        entries.push_back(row);
        if (row.internalTransfer)
            entries.back().kind = internalTransferKind();
        else if (!row.transferReason.isEmpty() && row.duplicateOf.isEmpty())
            entries.back().kind = accountTransferKind();
        keys.append(row.billKey.isEmpty() ? QString() : QStringLiteral("bill:") + row.billKey);
    }
    try {
        ledger.addEntries(entries, keys);
    } catch (const platform::Error& e) {
        throw nothingWritten(e.message());
    }
    return int(entries.size());
}

} // namespace ledgertransfer
