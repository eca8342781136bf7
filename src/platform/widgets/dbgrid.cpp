/*
 * Shows a dataset's rows in a read-only table and keeps the table's current row and the dataset's
 * current row in step. DatasetModel reads counts, texts and column names straight from the
 * dataset. DbGrid resets the model on a layout change and reselects the dataset's row when that
 * row moves. m_following marks selection changes the grid makes itself, so currentChanged moves
 * the dataset only for the user's own moves.
 */
#include "platform/widgets/dbgrid.h"

#include "platform/core/dataset.h"
#include "platform/widgets/handler.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace platform {

void DatasetModel::setDataset(Dataset* dataset)
{
    // A reset makes views ask again for every count and text, since a new dataset can change all
    // of them at once.
    beginResetModel();
    m_dataset = dataset;
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    // Only display and accessible text are served, both as the dataset's display text; other roles
    // get an empty variant.
    if (!m_dataset || !index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return m_dataset->displayText(index.row(), index.column());
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_dataset || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // value() gives an empty string for a section past the field names instead of failing.
    return m_dataset->fieldNames().value(section);
}

DbGrid::DbGrid(QWidget* parent)
    : QTableView(parent)
{
    setModel(&m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are one text line plus a fixed six pixels high, and the user cannot resize them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit cellClicked();
    });
}

void DbGrid::setDataSource(DataSource* source)
{
    // The old dataset's signals are dropped first; otherwise it would still drive this grid.
    if (m_source && m_source->dataset())
        disconnect(m_source->dataset(), nullptr, this, nullptr);
    m_source = source;
    Dataset* dataset = source ? source->dataset() : nullptr;
    if (dataset) {
        connect(dataset, &Dataset::layoutChanged, this, &DbGrid::rebuild);
        connect(dataset, &Dataset::currentRowChanged, this, &DbGrid::followCurrentRow);
        connect(dataset, &Dataset::recordChanged, this, [this] { viewport()->update(); });
    }
    rebuild();
}

void DbGrid::rebuild()
{
    // The reset moves the current index; the flag keeps currentChanged from moving the dataset
    // meanwhile.
    m_following = true;
    m_model.setDataset(m_source ? m_source->dataset() : nullptr);
    m_following = false;
    // Fresh columns take the default width, as a grid without designed columns does.
    const int columns = m_model.columnCount();
    for (int c = 0; c < columns; ++c)
        setColumnWidth(c, horizontalHeader()->defaultSectionSize());
    // A remembered column past the new column count falls back to the first: column 4 with 3
    // columns becomes 0.
    if (m_selectedColumn >= columns)
        m_selectedColumn = 0;
    followCurrentRow();
}

void DbGrid::followCurrentRow()
{
    const Dataset* dataset = m_source ? m_source->dataset() : nullptr;
    const int row = dataset ? dataset->currentRow() : -1;
    m_following = true;
    // With no dataset or no current row (-1), the selection is emptied.
    if (row >= 0) {
        const QModelIndex index = m_model.index(row, m_selectedColumn);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_following = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The column is kept for the grid's own moves too, so a reselected row keeps the user's last
    // column.
    if (current.isValid())
        m_selectedColumn = current.column();
    if (m_following || !current.isValid() || !m_source || !m_source->dataset())
        return;
    Dataset* dataset = m_source->dataset();
    if (current.row() == dataset->currentRow())
        return;
    // Leaving a row posts its pending change; when that fails the selection goes back.
    runGuarded([dataset, &current] { dataset->moveTo(current.row()); });
    // Comparing the rows catches both a failed move and one that ended on another row.
    if (dataset->currentRow() != current.row())
        followCurrentRow();
}

void DbGrid::setColumnDisplayWidth(int column, int width)
{
    if (column < 0 || column >= m_model.columnCount())
        throw Error(QStringLiteral("List index out of bounds (%1)").arg(column));
    setColumnWidth(column, width);
}

QString DbGrid::selectedFieldText() const
{
    const Dataset* dataset = m_source ? m_source->dataset() : nullptr;
    // The selected column is used directly as the dataset's field index, since the model maps
    // columns to fields one to one.
    return dataset ? dataset->currentText(m_selectedColumn) : QString();
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit dblClicked();
}

} // namespace platform
