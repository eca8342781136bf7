/*
 * Sets up a table widget as a read-only list of whole rows and builds its cells, so every such
 * list in the program looks and behaves alike.
 */
#include "gui/listtable.h"

#include <QHeaderView>
#include <QTableWidget>

void setUpListTable(QTableWidget* table, const QStringList& headers, const QList<int>& widths)
{
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    // Widths go to the columns in order; columns past the end of `widths` keep their default
    // width.
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    table->horizontalHeader()->setStretchLastSection(true);
}

QTableWidgetItem* listCell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    // Without the editable flag the cell stays read-only even under other edit triggers.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}
