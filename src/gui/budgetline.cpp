#include "gui/budgetline.h"

#include "gui/budgetcolour.h"
#include "ledger/ledgerschema.h"
#include "ledger/ledgerservice.h"

#include "platform/widgets/handler.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Beyond this many changed rows one count of the ledger is quicker than reading each row.
constexpr std::size_t kFollowLimit = 2000;

QString textOf(const QWidget* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->currentText();
    return {};
}

// The smallest font a long line shrinks to, in pixels.
constexpr int kSmallestFont = 9;

// Shows the line in the warning colour when over, in the largest font up to its window's that
// shows the whole text within the line's place; false when even the smallest does not.
bool styleLine(QLabel* label, bool over)
{
    const QString colour = over ? QStringLiteral("color: %1; ").arg(budget::overColour().name()) : QString();
    const int windowFont = label->parentWidget()->font().pixelSize();
    for (int pixels = std::max(windowFont, kSmallestFont);; --pixels) {
        const QString style = colour + QStringLiteral("font-size: %1px;").arg(pixels);
        if (label->styleSheet() != style)
            label->setStyleSheet(style);
        const bool fits = label->heightForWidth(label->width()) <= label->height();
        if (fits || pixels == kSmallestFont)
            return fits;
    }
}

void showText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

BudgetLines::BudgetLines(LedgerService& ledger, QObject* parent)
    : QObject(parent)
    , m_ledger(ledger)
{
    connect(&m_ledger, &LedgerService::changed, this, [this](const LedgerChange& change) {
        if (change.touches(ledgerschema::tableName(ledgerschema::Table::Budget)))
            m_budgetsStale = true;
        // The sums follow the write by its rows only when they were in step with the file just
        // before it; anything else between (another program's write) makes them count afresh.
        const platform::Database* database = m_ledger.database();
        const bool inStep = database && m_seen && change.before && *change.before == *m_seen && change.after;
        if (change.everything || !inStep
            || change.inserted.size() + change.updated.size() + change.deleted.size() > kFollowLimit) {
            m_spendingStale = true;
        } else if (!m_spendingStale) {
            platform::runGuarded([&] { m_spending.follow(*database, change); });
            m_seen = change.after;
        }
        showVisibleLines();
    });
    connect(&m_ledger, &LedgerService::replaced, this, [this] {
        m_spendingStale = true;
        m_budgetsStale = true;
        showVisibleLines();
    });
}

void BudgetLines::add(QLabel* label, Fields fields)
{
    m_lines.push_back({label, std::move(fields)});
    const std::size_t index = m_lines.size() - 1;
    const auto show = [this, index] { showLine(m_lines[index]); };
    const Fields& added = m_lines.back().fields;
    for (QComboBox* box : {added.category, added.kind, added.amount})
        connect(box, &QComboBox::editTextChanged, this, show);
    if (auto* edit = qobject_cast<QLineEdit*>(added.date))
        connect(edit, &QLineEdit::textChanged, this, show);
    else if (auto* box = qobject_cast<QComboBox*>(added.date))
        connect(box, &QComboBox::editTextChanged, this, show);
    label->installEventFilter(this);
}

bool BudgetLines::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        for (const Line& line : m_lines) {
            if (line.label == watched)
                showLine(line);
        }
    }
    return QObject::eventFilter(watched, event);
}

void BudgetLines::showVisibleLines()
{
    for (const Line& line : m_lines)
        showLine(line);
}

void BudgetLines::bringUpToDate(const platform::Database& database)
{
    // A write the service did not announce (another program's) is counted afresh.
    const std::optional<platform::Database::ChangeStamp> now = database.changeStamp();
    if (now && m_seen && *now != *m_seen) {
        m_spendingStale = true;
        m_budgetsStale = true;
    }
    if (m_spendingStale) {
        m_spending.recount(database);
        m_spendingStale = false;
    }
    if (m_budgetsStale) {
        m_budgets = budget::read(database);
        m_budgetsStale = false;
    }
    if (now)
        m_seen = now;
}

void BudgetLines::showLine(const Line& line)
{
    // Hidden lines wait: the editor's bound boxes follow the grid's row while the editor is closed.
    if (!line.label->isVisible())
        return;
    platform::runGuarded([&] {
        budget::MonthSpending::Line shown;
        if (const platform::Database* database = m_ledger.database()) {
            bringUpToDate(*database);
            const Fields& fields = line.fields;
            shown = m_spending.line({fields.category->currentText(), textOf(fields.date), fields.kind->currentText(),
                                     fields.amount->currentText()},
                                    fields.storedRow ? fields.storedRow() : std::nullopt, m_budgets,
                                    QDate::currentDate());
        }
        showText(line.label, shown.text);
        // Two lines that even the smallest font cannot show whole give way to the category's alone.
        if (!styleLine(line.label, shown.over) && shown.alone) {
            showText(line.label, shown.alone->text);
            styleLine(line.label, shown.alone->over);
        }
    });
}
