#pragma once

#include <QList>
#include <QStringList>
#include <Qt>

class QTableWidget;
class QTableWidgetItem;

// A read-only list of whole rows, as the recurring rules and the due entries are shown: the
// column titles and widths, no row numbers, rows of 20 pixels, one row selected at a time, texts
// cut rather than wrapped, and the last column filling the rest.
void setUpListTable(QTableWidget* table, const QStringList& headers, const QList<int>& widths);

// A cell that can be selected but not edited; its tip shows a text that the cell cuts.
QTableWidgetItem* listCell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
