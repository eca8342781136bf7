#pragma once

#include <QTimer>

#include "ledger/entry.h"

#include <cstdint>
#include <optional>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class TForm2;
}

namespace platform {
class DbComboBox;
}

// The record editor: the add tab takes a new entry; the edit tab shows the list's current row in
// data-aware controls, saves or drops its change and opens the delete confirmation.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The designed controls, reached by the other windows through Form2.
    const std::unique_ptr<Ui::TForm2> ui;

    // The delayed save of the edit tab: 修改 starts it, and it fires once per start.
    QTimer Timershuaxinliebiao;

    // Whose entry it is, on the add tab and (bound to 成员) on the edit tab.
    QComboBox* ComboBoxMember = nullptr;
    platform::DbComboBox* DBComboBoxMember = nullptr;
    // The account the money left or reached and, for a 转账, the account it went to; on the add tab
    // also the exact amount with fen, which sets 金额 to its whole yuan.
    QComboBox* ComboBoxAccount = nullptr;
    QComboBox* ComboBoxToAccount = nullptr;
    QLineEdit* EditExactAmount = nullptr;
    platform::DbComboBox* DBComboBoxAccount = nullptr;
    platform::DbComboBox* DBComboBoxToAccount = nullptr;

    void FormCreate();
    void ButtonaddinfoClick();
    void ButtoncClick();
    void ButtoneditxmlbClick();
    void ButtoneditClick();
    void ButtondelClick();
    void Button1Click();
    void TimershuaxinliebiaoTimer();
    void DBEdit_xiangmueditChange();
    void DBComboBoxclassChange();
    void DBComboBoxshouruzhichuChange();
    void DBComboBoxjineChange();
    void DBComboBoxeditdateChange();
    void DBMemoxiangmubeizhueditChange();
    void DBComboBoxMemberChange();

protected:
    // The member choosers offer the family as it is when the window is shown.
    void showEvent(QShowEvent* event) override;

    // The entry as stored when the editor showed its row; a save says so when another computer
    // changed it meanwhile.
    void rememberShownRow();

private:
    bool rowChangedSinceShown() const;
    void addMemberBoxes();
    void fillMemberBoxes();
    void addAccountBoxes();
    void fillAccountBoxes();
    void followKinds();
    void exactAmountEdited();
    void connectHandlers();
    void resetAddBoxes();
    void markModified();

    std::int64_t m_shownRowid = 0;
    std::optional<Entry> m_shownEntry;
};

// The record editor, set before its FormCreate runs.
extern TForm2* Form2;
