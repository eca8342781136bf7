#pragma once

#include "gui/mainwindowhooks.h"

#include <QGroupBox>

#include <functional>

class QLabel;
class QPushButton;

class LedgerService;

namespace platform {
class Dataset;
} // namespace platform

// The group "导入导出" on the tools page: the grid's rows out to a CSV file, and entries in from
// bills and tables (CSV, .xlsx, the services' password ZIPs) after a preview.
class TransferGroup : public QGroupBox {
    Q_OBJECT
public:
    // The import reads and writes the ledger through `service`; uses the hooks' shownRows,
    // refresh, report and addCategory.
    TransferGroup(LedgerService& service, MainWindowHooks hooks, QWidget* page);

    void exportClick();
    void importClick();
    // Reads every file into one preview and, on "导入", one write: the files chosen or dropped.
    void importFiles(const QStringList& paths);

private:
    LedgerService& m_service;
    MainWindowHooks m_hooks;
    QPushButton* m_exportButton;
    QPushButton* m_importButton;
    QLabel* m_note;
};
