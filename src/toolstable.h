#pragma once

#include <QAbstractItemView>
#include <QStringList>

#include <vector>

class QTableWidget;
class QTableWidgetItem;

// The read-only tables of the tools page's groups, which list rows to pick and act on.
namespace toolstable {

// Whole rows selected in `mode`, 20 pixels high, nothing edited in place, no row numbers, no
// wrapping; the columns get these headers and widths.
void setUp(QTableWidget* table, const QStringList& headers, const std::vector<int>& widths,
           QAbstractItemView::SelectionMode mode);

// A cell that shows `text` and can be selected but not edited; where it is cut at the cell's
// edge, its tip shows it whole.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace toolstable
