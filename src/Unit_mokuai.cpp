#include "Unit_mokuai.h"

#include "Unit1.h"
#include "ui_Unit1.h"

#include "entry.h"
#include "ledgerrules.h"
#include "ledgerschema.h"

#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/programfolder.h"

#include <array>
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
void forEachAmountOfKind(ledgerrules::Kind kind, Take take)
{
    platform::Dataset& query = listQuery();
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

// Reloads all rows and copies the trimmed amounts of one kind into a hidden list box.
void collectAmounts(platform::ListBox* list, ledgerrules::Kind kind)
{
    list->clear();
    ReloadAllRecords();
    platform::Utf8List amounts;
    try {
        forEachAmountOfKind(kind, [&amounts](std::string_view amount) { amounts.append(amount); });
    } catch (...) {
        list->setItems(std::move(amounts));
        throw;
    }
    list->setItems(std::move(amounts));
}

// Sums a list box into its edit box: the item is converted, then the running text; a failure
// leaves the sum of the items before the failing one in the edit box.
void sumAmounts(const platform::ListBox* list, QLineEdit* edit)
{
    edit->setText(QStringLiteral("0"));
    int running = 0;
    try {
        const platform::Utf8List& items = list->utf8Items();
        for (int i = 0; i < items.size(); ++i) {
            const int item = platform::toInt(items.text(i));
            running = platform::checkedAdd(running, item);
        }
    } catch (...) {
        edit->setText(platform::intText(running));
        throw;
    }
    edit->setText(platform::intText(running));
}

void filterRows(const QString& column, const QString& text)
{
    platform::Dataset& query = listQuery();
    query.close();
    query.setSelect(kTable, platform::quoteIdentifier(column) + QStringLiteral(" LIKE ?"),
                    {QStringLiteral("%") + text + QStringLiteral("%")});
    query.open();
}

QStringList entryValues(const QString& itemName, const QString& category, const QString& dateText,
                        const QString& kind, const QString& amount, const QString& remark)
{
    return Entry{itemName, category, dateText, kind, amount, remark}.values();
}

} // namespace

void ResetTotalsTexts()
{
    TotalExpenseText.clear();
    TotalIncomeText.clear();
    NetText.clear();
}

void OpenLedger()
{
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
    platform::Dataset& query = Form1->ADOQuery2;
    query.close();
    query.setSelect(kTable, platform::quoteIdentifier(kName) + QStringLiteral(" = ?"), {itemName});
    query.open();
    return !query.eof();
}

void InsertEntry(const QString& itemName, const QString& category, const QString& dateText,
                 const QString& kind, const QString& amount, const QString& remark)
{
    listQuery().insertRow(ledgerschema::entryColumns(), entryValues(itemName, category, dateText, kind, amount, remark));
}

void UpdateCurrentEntry(const QString& itemName, const QString& category, const QString& dateText,
                        const QString& kind, const QString& amount, const QString& remark)
{
    platform::Dataset& query = listQuery();
    query.edit();
    const QStringList values = entryValues(itemName, category, dateText, kind, amount, remark);
    const QStringList& columns = ledgerschema::entryColumns();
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

void FilterEntriesByDate(const QString& dateText)
{
    filterRows(QStringLiteral("时间日期"), dateText);
}

void RefreshListAndTotals()
{
    ReloadAllRecords();
    RefreshTotals();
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
    sumAmounts(ui.ListBoxtjzhichu, ui.Edittjzhichu);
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
    sumAmounts(ui.ListBoxtjshouru, ui.Edittjshouru);
    TotalIncomeText = ui.Edittjshouru->text();
    Form1->setPanelText(3, QStringLiteral("收入金额共:") + ui.Edittjshouru->text() + QStringLiteral("元"));
    NetText = platform::intText(
        platform::checkedSubtract(platform::toInt(TotalIncomeText), platform::toInt(TotalExpenseText)));
    Form1->setPanelText(4, QStringLiteral("收入-支出=") + NetText + QStringLiteral("元"));
}

void DateViewTotals(const QString& dateText)
{
    const auto sumOfKind = [](ledgerrules::Kind kind) {
        int sum = 0;
        forEachAmountOfKind(kind, [&sum](std::string_view amount) {
            sum = platform::checkedAdd(sum, platform::toInt(QString::fromUtf8(amount.data(), qsizetype(amount.size()))));
        });
        return sum;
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
