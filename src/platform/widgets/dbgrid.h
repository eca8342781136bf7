#pragma once

#include <QAbstractTableModel>
#include <QTableView>

namespace platform {

class DataSource;
class Dataset;

// Shows a dataset's result: one column per result column, titled with its name.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setDataset(Dataset* dataset);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    Dataset* m_dataset = nullptr;
};

// The data-aware grid: read-only; its selection follows the dataset's current row, and a click or
// a key that moves the selection moves the current row.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }

    // Sets a column's width by position; a column that is not there fails like a list index.
    void setColumnDisplayWidth(int column, int width);
    // The field of the selected column on the current row, as the dataset gives it as text.
    QString selectedFieldText() const;
    int selectedColumn() const { return m_selectedColumn; }

signals:
    // After a click on a data cell, once the current row is the clicked one.
    void cellClicked();
    // Any double click inside the grid, also on an empty grid.
    void dblClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rebuild();
    void followCurrentRow();

    DataSource* m_source = nullptr;
    DatasetModel m_model;
    int m_selectedColumn = 0;
    bool m_following = false;
};

} // namespace platform
