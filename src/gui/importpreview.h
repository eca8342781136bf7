#pragma once

#include "import/importrows.h"
#include "import/ledgertransfer.h"
#include "import/memberfiling.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class LedgerService;
class QAbstractTableModel;
class QComboBox;
class QLabel;

namespace Ui {
class ImportPreview;
}

// Shows every row of the files to import with its verdict and the counts, before anything is
// written; "导入" accepts, "取消" and the close button reject. A row's 项目类别 can be chosen
// again from the family's list: the rows of the same counterparty or the same telling word follow
// the choice, and the window says how many did. Rows marked "待定" (only the default was known)
// come first and are counted; each category's 依据 says which evidence decided and why.
class ImportPreview : public QDialog {
    Q_OBJECT
public:
    // The window shows `source` and writes the user's choices of category into its rows; it must
    // outlive the window. Without `categories` the categories cannot be changed. With
    // `addCategory` the chooser offers "新建类别…": the name typed is added to the family's list
    // through it (which throws when the list cannot be written) and the rows are filed under it.
    explicit ImportPreview(importrows::Source& source, QWidget* parent = nullptr, const QStringList& categories = {},
                           std::function<void(const QString&)> addCategory = {});
    ~ImportPreview() override;

    const std::unique_ptr<Ui::ImportPreview> ui;

    // Shows each bill's member on its holder's line. A holder that no member is known for gets a
    // chooser "成员" (the family's members and "新成员…"): the answer files the bill's rows under
    // the member, is remembered at once through `ledger` as the member's holder names (a later
    // answer moves them), and the family-internal transfers are proposed again.
    void offerMembers(LedgerService& ledger, memberfiling::Family family);

private:
    void showCounts();
    // The count of the rows still 待定, and `followed`, what the last choice did.
    void showPending(const QString& followed);
    void refile();
    void holderChosen(int holder, QComboBox* chooser);
    // Each asked holder's chooser shows its member now, or still "请选择…".
    void showHolderAnswers();

    importrows::Source& m_source;
    QAbstractTableModel* m_model = nullptr;
    LedgerService* m_ledger = nullptr;
    memberfiling::Family m_family;
    // The chooser of each holder, null where the holder was known and nothing is asked.
    std::vector<QComboBox*> m_holderChoosers;
    QObject* m_categoryDelegate = nullptr;
    QLabel* m_pendingNote = nullptr;
};
