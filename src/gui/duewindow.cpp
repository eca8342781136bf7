/*
 * Shows the due occurrences of recurring rules, one table row each, and row i stands for the
 * occurrence at place i in m_occurrences. Ticking a row writes its enter flag back into that
 * occurrence, rewrites its note and recounts the summary. The enter button hands the whole list to
 * the callback and closes the dialog only after the callback returns; the later button rejects
 * without writing.
 */
#include "gui/duewindow.h"

#include "gui/formwindow.h"
#include "gui/listtable.h"

#include "platform/core/convert.h"
#include "platform/widgets/handler.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <utility>

namespace {

// The column order of the table; it must match the header titles and widths given to
// setUpListTable.
enum Column { Tick, Date, Name, Category, Kind, Amount, Note };

// A skip reason wins over the tick, and a ticked row has an empty note.
QString noteText(const recurring::Occurrence& occurrence)
{
    if (!occurrence.skipReason.isEmpty())
        return QStringLiteral("跳过: ") + occurrence.skipReason;
    return occurrence.enter ? QString() : QStringLiteral("不记入, 以后不再提出");
}

} // namespace

DueWindow::DueWindow(std::vector<recurring::Occurrence> occurrences, Enter enter, QWidget* parent)
    : QDialog(parent)
    , m_occurrences(std::move(occurrences))
    , m_enter(std::move(enter))
    , m_summary(new QLabel(this))
    , m_table(new QTableWidget(this))
    , m_enterButton(new QPushButton(QStringLiteral("记入"), this))
    , m_laterButton(new QPushButton(QStringLiteral("以后再说"), this))
{
    setObjectName(QStringLiteral("dueWindow"));
    setWindowTitle(QStringLiteral("待记入的定期收支"));

    auto* intro = new QLabel(QStringLiteral("以下定期收支已经到期。勾选的记入账本; 不勾选的跳过, 以后不再提出。"
                                            "以后再说: 这次什么也不记, 下次启动时再提出。"),
                             this);
    intro->setObjectName(QStringLiteral("dueIntro"));
    intro->setWordWrap(true);
    intro->setGeometry(12, 8, 696, 30);

    m_table->setObjectName(QStringLiteral("dueTable"));
    m_table->setAccessibleName(QStringLiteral("待记入的定期收支"));
    m_table->setAccessibleDescription(QStringLiteral("每行一次到期的定期收支; 勾选的行记入账本"));
    m_table->setGeometry(12, 44, 696, 290);
    setUpListTable(m_table,
                   {QStringLiteral("记入"), QStringLiteral("日期"), QStringLiteral("项目名称"), QStringLiteral("项目类别"),
                    QStringLiteral("支出或收入"), QStringLiteral("金额"), QStringLiteral("说明")},
                   {40, 84, 170, 90, 76, 70, 140});

    // Row i shows m_occurrences[i], and tickChanged relies on this to find its occurrence.
    m_table->setRowCount(int(m_occurrences.size()));
    for (int row = 0; row < int(m_occurrences.size()); ++row)
        fillRow(row, m_occurrences[std::size_t(row)]);
    // With no occurrences no current cell is set; otherwise the keyboard starts on the first tick
    // box.
    if (!m_occurrences.empty())
        m_table->setCurrentCell(0, Tick);

    m_summary->setObjectName(QStringLiteral("dueCounts"));
    m_summary->setGeometry(12, 347, 480, 14);

    m_enterButton->setObjectName(QStringLiteral("dueEnterButton"));
    m_enterButton->setGeometry(548, 342, 75, 25);
    m_enterButton->setAccessibleDescription(QStringLiteral("把勾选的行记入账本, 跳过其余的行"));
    m_laterButton->setObjectName(QStringLiteral("dueLaterButton"));
    m_laterButton->setGeometry(632, 342, 75, 25);
    m_laterButton->setAccessibleDescription(QStringLiteral("这次什么也不记, 下次启动时再提出"));
    updateSummary();

    // Connected only after the rows are filled, so creating the tick items does not run
    // tickChanged. The note edits made in tickChanged fire itemChanged too, but the column test
    // filters them out.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == Tick)
            tickChanged(item->row());
    });
    platform::bindHandler(m_enterButton, &QPushButton::clicked, this, &DueWindow::enterClick);
    connect(m_laterButton, &QPushButton::clicked, this, &QDialog::reject);

    setUpFormWindow(this, QSize(720, 378), Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void DueWindow::fillRow(int row, const recurring::Occurrence& occurrence)
{
    const QString name = recurring::entryName(occurrence.rule, occurrence.date);
    auto* tick = new QTableWidgetItem();
    // Read out as what the box decides, since the cell shows no text of its own.
    tick->setData(Qt::AccessibleTextRole, QStringLiteral("记入 ") + name);
    // Only rows without a skip reason get a check box. A skipped row keeps its enter flag, which
    // updateSummary ignores.
    if (occurrence.skipReason.isEmpty()) {
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(occurrence.enter ? Qt::Checked : Qt::Unchecked);
    } else {
        // Cannot be entered: no box to tick, and 说明 tells why.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setData(Qt::AccessibleTextRole, QStringLiteral("不能记入 ") + name);
    }
    const Entry& entry = occurrence.rule.entry;
    m_table->setItem(row, Tick, tick);
    m_table->setItem(row, Date, listCell(platform::dateText(occurrence.date)));
    m_table->setItem(row, Name, listCell(name));
    m_table->setItem(row, Category, listCell(entry.category));
    m_table->setItem(row, Kind, listCell(entry.kind));
    m_table->setItem(row, Amount, listCell(entry.amount, Qt::AlignRight | Qt::AlignVCenter));
    m_table->setItem(row, Note, listCell(noteText(occurrence)));
}

void DueWindow::tickChanged(int row)
{
    recurring::Occurrence& occurrence = m_occurrences[std::size_t(row)];
    // Skipped rows have no check box to change, so they are left alone.
    if (!occurrence.skipReason.isEmpty())
        return;
    occurrence.enter = m_table->item(row, Tick)->checkState() == Qt::Checked;
    const QString note = noteText(occurrence);
    QTableWidgetItem* noteItem = m_table->item(row, Note);
    // The tool tip repeats the note so it can still be read when the column is too narrow.
    noteItem->setText(note);
    noteItem->setToolTip(note);
    updateSummary();
}

void DueWindow::updateSummary()
{
    int entered = 0;
    // Skipped counts every row not entered, unticked and unenterable alike. For example, 5 rows
    // with 3 ticked, 1 with a skip reason and 1 unticked give 将记入 3 条, 跳过 2 条.
    for (const recurring::Occurrence& occurrence : m_occurrences) {
        if (occurrence.enter && occurrence.skipReason.isEmpty())
            ++entered;
    }
    const int skipped = int(m_occurrences.size()) - entered;
    m_summary->setText(QStringLiteral("将记入 ") + platform::intText(entered) + QStringLiteral(" 条, 跳过 ")
                       + platform::intText(skipped) + QStringLiteral(" 条"));
}

void DueWindow::enterClick()
{
    // A failed write ends here with the error box: nothing was written, and the list stays.
    m_enter(m_occurrences);
    // The list is handed over whole, unticked and unenterable rows included, each with its enter
    // flag as the ticks left it; accept runs only once the callback has returned.
    accept();
}
