#include "Unit_mokuai.h"

#include "ui_Unit1.h"
#include "Unit1.h"

#include "ledger/entry.h"
#include "ledger/ledgerrules.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"
#include "ledger/ledgertotals.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/core/programfolder.h"
#include "platform/core/resultcache.h"

#include <QScopeGuard>

#include <array>
#include <cstdlib>
#include <string_view>

QString TotalExpenseText;
QString TotalIncomeText;
QString NetText;

namespace {

const QString kTable = QStringLiteral("data");
const QString kName = QStringLiteral("项目名称");
const QString kKind = QStringLiteral("支出或收入");
const QString kAmount = QStringLiteral("金额");

// The only columns a search may use.
const std::array<QString, 3> kSearchColumns{kName, kAmount, QStringLiteral("项目备注")};

platform::Dataset& listQuery()
{
    return Form1->ADOQuery1;
}

// One pass over the list query's rows, just opened: calls `take` with the trimmed amount (UTF-8)
// of every row of `kind` whose amount is not empty. Runs exactly recordCount() times and ends on
// the last row. The stored bytes are compared directly, so a ledger of many rows costs no text
// conversions.
template <typename Take>
void forEachAmountOfKind(platform::Dataset& query, ledgerrules::Kind kind, Take take)
{
    const platform::ControlsDisabled quiet(query);
    const int amountColumn = query.fieldIndex(kAmount);
    const int kindColumn = query.fieldIndex(kKind);
    const int count = query.recordCount();
    for (int i = 0; i < count; ++i) {
        if (query.eof())
            continue;
        if (amountColumn < 0)
            query.fieldByName(kAmount); // fails: the column is not there
        const std::string_view amount = ledgerrules::trimmedUtf8(query.storedUtf8(amountColumn));
        if (amount.empty()) {
            query.next();
            continue;
        }
        if (kindColumn < 0)
            query.fieldByName(kKind);
        if (ledgerrules::kindOf(query.storedUtf8(kindColumn)) != kind) {
            query.next();
            continue;
        }
        take(amount);
        query.next();
    }
}

// Keeps the amounts of both kinds in the list query's rows, the whole table as read at `source`,
// with their sums where every amount converts: one pass over the rows in memory serves the two
// lists, which are kept for the table as read.
void keepAmountsOfBothKinds(const platform::Dataset& query, const AmountLists::Source& source)
{
    const int amountColumn = query.fieldIndex(kAmount);
    const int kindColumn = query.fieldIndex(kKind);
    const int count = query.recordCount();
    std::array<AmountLists::List, 2> lists;
    for (AmountLists::List& list : lists) {
        list.sums = AmountLists::List::Sums{};
        // Room for every row in either list: what neither uses is never touched.
        list.ids.reserve(std::size_t(count));
        list.amounts.reserve(count, std::size_t(count) * 4);
    }
    for (int row = 0; row < count; ++row) {
        const std::string_view amount = ledgerrules::trimmedUtf8(query.storedUtf8(row, amountColumn));
        if (amount.empty())
            continue;
        const ledgerrules::Kind kind = ledgerrules::kindOf(query.storedUtf8(row, kindColumn));
        if (kind == ledgerrules::Kind::Neither)
            continue;
        AmountLists::List& list = lists[kind == ledgerrules::Kind::Expense ? 0 : 1];
        const qint64 id = query.rowidAt(row);
        if (!AmountLists::List::fits(id))
            return;
        list.append(std::uint32_t(id), amount);
    }
    AmountLists& kept = Form1->amountLists;
    kept.keep(ledgerrules::Kind::Expense, std::move(lists[0]), source);
    kept.keep(ledgerrules::Kind::Income, std::move(lists[1]), source);
}

// Reloads all rows and copies the trimmed amounts of one kind into a hidden list box. While the
// amounts kept from the last pass are still the table's, they are used instead of another pass.
// Without `reload` the list query, which holds all rows just reloaded, stays where it is unless a
// pass over its rows is needed.
void collectAmounts(platform::ListBox* list, ledgerrules::Kind kind, bool reload = true)
{
    list->clear();
    if (reload)
        ReloadAllRecords();
    platform::Dataset& query = listQuery();
    AmountLists& kept = Form1->amountLists;
    const bool hasColumns = query.fieldIndex(kAmount) >= 0 && query.fieldIndex(kKind) >= 0;
    std::optional<AmountLists::Source> source;
    if (const std::optional<platform::Dataset::WholeTable> whole = hasColumns ? query.wholeTable() : std::nullopt)
        source = AmountLists::Source{whole->stamp, whole->read, query.recordCount()};
    if (source) {
        if (!kept.at(kind, *source))
            keepAmountsOfBothKinds(query, *source);
        if (const AmountLists::List* same = kept.at(kind, *source)) {
            // The pass ends on the last row: so does this.
            if (reload) {
                const platform::ControlsDisabled quiet(query);
                query.last();
            }
            list->setItems(same->amounts);
            return;
        }
    }
    // The pass walks the rows from the first.
    if (!reload)
        ReloadAllRecords();
    platform::Utf8List amounts;
    try {
        forEachAmountOfKind(query, kind, [&amounts](std::string_view amount) { amounts.append(amount); });
    } catch (...) {
        list->setItems(std::move(amounts));
        throw;
    }
    list->setItems(std::move(amounts));
}

// Copies the trimmed amounts of one kind into a hidden list box from the check query, opened on
// the whole table, so that the list query, its rows and its current row stay as they are.
void collectAmountsBeside(platform::ListBox* list, ledgerrules::Kind kind)
{
    list->clear();
    platform::Dataset& query = Form1->ADOQuery2;
    query.close();
    query.setSelect(kTable);
    query.open();
    AmountLists& kept = Form1->amountLists;
    const bool hasColumns = query.fieldIndex(kAmount) >= 0 && query.fieldIndex(kKind) >= 0;
    if (const std::optional<platform::Dataset::WholeTable> whole = hasColumns ? query.wholeTable() : std::nullopt) {
        const AmountLists::Source source{whole->stamp, whole->read, query.recordCount()};
        if (!kept.at(kind, source))
            keepAmountsOfBothKinds(query, source);
        if (const AmountLists::List* same = kept.at(kind, source)) {
            list->setItems(same->amounts);
            return;
        }
    }
    platform::Utf8List amounts;
    try {
        forEachAmountOfKind(query, kind, [&amounts](std::string_view amount) { amounts.append(amount); });
    } catch (...) {
        list->setItems(std::move(amounts));
        throw;
    }
    list->setItems(std::move(amounts));
}

// Sums a list box into its edit box: the item is converted, then the running text; a failure
// leaves the sum of the items before the failing one in the edit box. A list that holds the kept
// amounts whose sums are known needs no pass: no step of it could fail.
void sumAmounts(const platform::ListBox* list, QLineEdit* edit, ledgerrules::Kind kind)
{
    edit->setText(QStringLiteral("0"));
    AmountLists& kept = Form1->amountLists;
    const platform::Utf8List& items = list->utf8Items();
    const AmountLists::List* same = kept.holding(kind, items);
    if (same) {
        if (const std::optional<int> total = same->total()) {
            edit->setText(platform::intText(*total));
            return;
        }
    }
    // The list holds one kind's amounts: they are summed as that kind, here income.
    ledgerrules::Totals totals(ledgerrules::Totals::Policy::Checked32);
    qint64 magnitude = 0;
    for (int i = 0; i < items.size() && !totals.sumsFailed(); ++i) {
        const ledgerrules::Amount amount = totals.add(ledgerrules::Kind::Income, items.at(i));
        if (amount.hasValue())
            magnitude += std::abs(qint64(amount.value));
    }
    edit->setText(platform::intText(totals.income()));
    totals.checkSums();
    if (same)
        kept.setSums(kind, {int(totals.income()), magnitude});
}

void filterRows(const QString& column, const QString& text)
{
    platform::Dataset& query = listQuery();
    query.close();
    query.setSelectContaining(kTable, column, text);
    query.open();
}

QStringList entryValues(const QString& itemName, const QString& category, const QString& dateText,
                        const QString& kind, const QString& amount, const QString& remark, const QString& member,
                        const QString& account = {}, const QString& toAccount = {})
{
    return Entry{itemName, category, dateText, kind, amount, remark, member, account, toAccount}.values();
}

} // namespace

void ResetTotalsTexts()
{
    TotalExpenseText.clear();
    TotalIncomeText.clear();
    NetText.clear();
}

void FollowLedgerChange(const LedgerChange& change)
{
    const platform::Database* connection = Form1 ? Form1->ADOConnection1.get() : nullptr;
    if (!connection)
        return;
    Form1->amountLists.follow(change, *connection);
    if (!change.before || !change.after || change.everything)
        return;
    const auto ids = [](const std::vector<qint64>& list) { return std::vector<std::int64_t>(list.begin(), list.end()); };
    const platform::Dataset::RowChanges rows{ids(change.inserted), ids(change.updated), ids(change.deleted)};
    for (platform::Dataset* query : {&Form1->ADOQuery1, &Form1->ADOQuery2}) {
        if (change.touches(kTable))
            query->followRowsChanged(kTable, *change.before, *change.after, rows);
        else
            query->followWriteElsewhere(*change.before, *change.after);
    }
}

void OpenLedger()
{
    // The start's preload has usually opened and read the ledger already.
    if (Form1->takePreloadedLedger())
        return;
    platform::Database& connection = *Form1->ADOConnection1;
    connection.close();
    connection.openExisting(platform::programFolder() + QStringLiteral("data.mdb"));
}

void MigrateLedger()
{
    ledgerschema::migrate(*Form1->ADOConnection1);
}

void ReloadAllRecords()
{
    platform::Dataset& query = listQuery();
    query.close();
    query.setSelect(kTable);
    query.open();
    Form1->setPanelText(1, QStringLiteral("共 ") + platform::intText(query.recordCount()) + QStringLiteral(" 个记录"));
    SetGridColumnWidths();
}

void SetGridColumnWidths()
{
    static constexpr std::array<int, 7> widths{50, 100, 60, 70, 65, 65, 300};
    for (int column = 0; column < int(widths.size()); ++column)
        Form1->ui->DBGrid1->setColumnDisplayWidth(column, widths[std::size_t(column)]);
}

bool ItemNameExists(const QString& itemName)
{
    // The list's rows answer while they can be shown to be the table.
    if (const std::optional<bool> found = listQuery().tableHasText(kName, itemName))
        return *found;
    platform::Dataset& query = Form1->ADOQuery2;
    query.close();
    query.setSelect(kTable, platform::quoteIdentifier(kName) + QStringLiteral(" = ?"), {itemName});
    query.open();
    return !query.eof();
}

void InsertEntry(const QString& itemName, const QString& category, const QString& dateText,
                 const QString& kind, const QString& amount, const QString& remark, const QString& member,
                 const QString& account, const QString& toAccount, std::optional<qint64> fen)
{
    QStringList columns = ledgerschema::entryColumns();
    QStringList values = entryValues(itemName, category, dateText, kind, amount, remark, member, account, toAccount);
    // The exact amount goes to the ledger beside the row, written with it.
    if (fen) {
        columns.append(ledgerschema::amountFenColumns().at(1));
        values.append(QString::number(*fen));
    }
    listQuery().insertRow(columns, values);
}

void UpdateCurrentEntry(const QString& itemName, const QString& category, const QString& dateText,
                        const QString& kind, const QString& amount, const QString& remark, const QString& member)
{
    platform::Dataset& query = listQuery();
    query.edit();
    const QStringList values = entryValues(itemName, category, dateText, kind, amount, remark, member);
    // The design's six and 成员; the accounts are the edit tab's own bound boxes.
    const QStringList columns = ledgerschema::entryColumns().mid(0, 7);
    for (int i = 0; i < columns.size(); ++i)
        query.setFieldByName(columns.at(i), values.at(i));
    query.post();
}

void PostPendingEdit()
{
    listQuery().post();
}

void DeleteCurrentEntry()
{
    listQuery().deleteCurrent();
}

void SearchEntries(const QString& column, const QString& keyword)
{
    if (std::find(kSearchColumns.begin(), kSearchColumns.end(), column) == kSearchColumns.end())
        throw platform::Error(QStringLiteral("不能按“%1”搜索,只能按项目名称、金额或项目备注搜索").arg(column));
    filterRows(column, keyword);
}

void ShowAccountEntries(const QString& account)
{
    const QString from = platform::quoteIdentifier(ledgerschema::accountColumn());
    const QString to = platform::quoteIdentifier(ledgerschema::toAccountColumn());
    platform::Dataset& query = listQuery();
    query.close();
    query.setSelect(kTable, from + QStringLiteral(" = ?1 OR ") + to + QStringLiteral(" = ?1"), {account});
    query.open();
}

void FilterEntriesByDate(const QString& dateText)
{
    // Whole parts of the date: "2026/12/1" is that day and not also the 10th to the 19th.
    platform::Dataset& query = listQuery();
    query.close();
    query.setSelectWholeParts(kTable, QStringLiteral("时间日期"), dateText);
    query.open();
}

void RefreshListAndTotals()
{
    ReloadAllRecords();
    RefreshTotals();
}

void RefreshShownRowsAndTotals()
{
    platform::Dataset& query = listQuery();
    const platform::Selection shown = query.selection();
    // The totals' pass reads the whole table through the list, as every refresh does.
    RefreshTotals();
    query.setSelection(shown);
    query.open();
    const QString count = platform::intText(query.recordCount());
    Form1->setPanelText(1, query.wholeTable() ? QStringLiteral("共 ") + count + QStringLiteral(" 个记录")
                                              : QStringLiteral("共找到") + count + QStringLiteral(" 个记录"));
    SetGridColumnWidths();
}

void RefreshTotals()
{
    CollectExpenseAmounts();
    SumExpenseAmounts();
    CollectIncomeAmounts();
    SumIncomeAmountsAndNet();
}

void CollectExpenseAmounts()
{
    collectAmounts(Form1->ui->ListBoxtjzhichu, ledgerrules::Kind::Expense);
}

void SumExpenseAmounts()
{
    Ui::TForm1& ui = *Form1->ui;
    sumAmounts(ui.ListBoxtjzhichu, ui.Edittjzhichu, ledgerrules::Kind::Expense);
    TotalExpenseText = ui.Edittjzhichu->text();
    Form1->setPanelText(2, QStringLiteral("支出金额共:") + ui.Edittjzhichu->text() + QStringLiteral("元"));
}

void CollectIncomeAmounts()
{
    collectAmounts(Form1->ui->ListBoxtjshouru, ledgerrules::Kind::Income);
}

void SumIncomeAmountsAndNet()
{
    Ui::TForm1& ui = *Form1->ui;
    sumAmounts(ui.ListBoxtjshouru, ui.Edittjshouru, ledgerrules::Kind::Income);
    TotalIncomeText = ui.Edittjshouru->text();
    Form1->setPanelText(3, QStringLiteral("收入金额共:") + ui.Edittjshouru->text() + QStringLiteral("元"));
    NetText = platform::intText(
        platform::checkedSubtract(platform::toInt(TotalIncomeText), platform::toInt(TotalExpenseText)));
    Form1->setPanelText(4, QStringLiteral("收入-支出=") + NetText + QStringLiteral("元"));
}

void RefreshTotalsKeepingOutcome()
{
    const QString outcome = Form1->panelText(4);
    const auto keepOutcome = qScopeGuard([&outcome] { Form1->setPanelText(4, outcome); });
    // The four totals steps on the rows just reloaded: the kept amount lists followed the write,
    // so they cost no pass over the rows, and the list stays at its first row.
    Ui::TForm1& ui = *Form1->ui;
    collectAmounts(ui.ListBoxtjzhichu, ledgerrules::Kind::Expense, false);
    SumExpenseAmounts();
    collectAmounts(ui.ListBoxtjshouru, ledgerrules::Kind::Income, false);
    SumIncomeAmountsAndNet();
    // A pass over the rows ends on the last one: back to where the reload left the list.
    const platform::Dataset& query = listQuery();
    if (query.currentRow() != 0 || query.eof())
        ReloadAllRecords();
}

void RefreshTotalsBesideList()
{
    Ui::TForm1& ui = *Form1->ui;
    collectAmountsBeside(ui.ListBoxtjzhichu, ledgerrules::Kind::Expense);
    SumExpenseAmounts();
    collectAmountsBeside(ui.ListBoxtjshouru, ledgerrules::Kind::Income);
    SumIncomeAmountsAndNet();
}

void DateViewTotals(const QString& dateText)
{
    const auto sumOfKind = [](ledgerrules::Kind kind) {
        ledgerrules::Totals totals(ledgerrules::Totals::Policy::Checked32);
        forEachAmountOfKind(listQuery(), kind, [&totals, kind](std::string_view amount) {
            totals.add(kind, amount);
            totals.checkSums();
        });
        return int(kind == ledgerrules::Kind::Income ? totals.income() : totals.expense());
    };
    FilterEntriesByDate(dateText);
    const int income = sumOfKind(ledgerrules::Kind::Income);
    FilterEntriesByDate(dateText);
    const int expense = sumOfKind(ledgerrules::Kind::Expense);
    Form1->setPanelText(2, QStringLiteral("支出金额共:") + platform::intText(expense) + QStringLiteral("元"));
    Form1->setPanelText(3, QStringLiteral("收入金额共:") + platform::intText(income) + QStringLiteral("元"));
    Form1->setPanelText(4, QStringLiteral("收入-支出=") + platform::intText(platform::checkedSubtract(income, expense))
                               + QStringLiteral("元"));
}
