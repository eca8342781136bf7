#pragma once

#include "import/importrows.h"
#include "import/ledgertransfer.h"

#include <QDialog>

#include <memory>

namespace Ui {
class ImportPreview;
}

// Shows every row of the files to import with its verdict and the counts, before anything is
// written; "导入" accepts, "取消" and the close button reject. A row's 项目类别 can be chosen
// again from the family's list: the choice goes to every row of the same counterparty.
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    // The window shows `source` and writes the user's choices of category into its rows; it must
    // outlive the window. Without `categories` the categories cannot be changed.
    explicit ImportPreview(importrows::Source& source, QWidget* parent = nullptr, const QStringList& categories = {});
    ~ImportPreview() override;

    const std::unique_ptr<Ui::ImportPreview> ui;
};
