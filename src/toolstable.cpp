/*
 * Builds the tools page's read-only tables: setUp shapes a QTableWidget once (headers, row height,
 * selection, column widths), and cell makes each item put into it, which can be selected but never
 * edited and repeats its text as a tooltip.
 */
#include "toolstable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace toolstable {

void setUp(QTableWidget* table, const QStringList& headers, const std::vector<int>& widths,
           QAbstractItemView::SelectionMode mode)
{
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(mode);
    table->setWordWrap(false);
    // Only as many columns as `widths` holds get a width set; any further columns keep their
    // default width.
    for (int column = 0; column < int(widths.size()); ++column)
        table->setColumnWidth(column, widths[std::size_t(column)]);
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

} // namespace toolstable
