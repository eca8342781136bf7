#pragma once

#include "importrows.h"
#include "ledgertransfer.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ImportPreview;
}

// Shows every row of a file to import with its verdict and the counts, before anything is
// written; "导入" accepts, "取消" and the close button reject.
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    // The window shows `source` as it is; it must outlive the window.
    explicit ImportPreview(const importrows::Source& source, QWidget* parent = nullptr);
    ~ImportPreview() override;

    const std::unique_ptr<Ui::ImportPreview> ui;
};
