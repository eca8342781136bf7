#pragma once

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
    // What the group works on, handed over by the main window.
    struct Ledger {
        // The rows the grid shows now.
        const platform::Dataset* shownRows = nullptr;
        // The full refresh after an import.
        std::function<void()> refresh;
        // Shows the outcome of an action (status panel 4).
        std::function<void(const QString&)> report;
        // Adds a category to the family's list, asked for in the import's preview.
        std::function<void(const QString&)> addCategory {};
    };

    // The import reads and writes the ledger through `service`.
    TransferGroup(LedgerService& service, Ledger ledger, QWidget* page);

    void exportClick();
    void importClick();
    // Reads every file into one preview and, on "导入", one write: the files chosen or dropped.
    void importFiles(const QStringList& paths);

private:
    LedgerService& m_service;
    Ledger m_ledger;
    QPushButton* m_exportButton;
    QPushButton* m_importButton;
    QLabel* m_note;
};
