#pragma once

#include "gui/mainwindowhooks.h"
#include "ledger/recurring.h"

#include <QDate>
#include <QGroupBox>
#include <QPointer>

#include <functional>
#include <vector>

class DueWindow;
class LedgerService;
class QPushButton;
class QShowEvent;
class QTableWidget;

// The group "定期收支" of the tools page: the recurring rules with their next date, and 新增,
// 修改 and 删除 through the rule window. It also proposes the due occurrences in the window
// "待记入的定期收支", at the program's start and when the date changes while it runs.
class RecurringGroup : public QGroupBox {
    Q_OBJECT
public:
    // What the group needs from the main window.
    using Clock = std::function<QDate()>;

    RecurringGroup(LedgerService& ledger, MainWindowHooks hooks, Clock today, QWidget* parent);

    // Where "today" comes from; the program's is the system date.
    void setClock(Clock today) { m_today = std::move(today); }

    // The start and every clock tick: proposes the due occurrences when the date is not the one
    // last checked (and no proposal is open).
    void checkDate();
    // Opens "待记入的定期收支" when anything is due; nothing happens when nothing is.
    void proposeDue();

    // Reads the rules into the table again; the selection stays on its rule.
    void refill();
    void addClick();
    void editClick();
    void deleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openRuleWindow(const recurring::Rule& rule);
    void saveRule(const recurring::Rule& rule);
    // Whether the rule of this 编号 has an occurrence due today or earlier.
    bool savedRuleIsDue(qint64 id) const;
    void enter(const std::vector<recurring::Occurrence>& occurrences);
    bool proposalOpen() const;
    const recurring::Rule* selectedRule() const;
    void selectRule(qint64 id);
    void updateButtons();

    LedgerService& m_ledger;
    MainWindowHooks m_hooks;
    Clock m_today;
    QTableWidget* m_table;
    QPushButton* m_addButton;
    QPushButton* m_editButton;
    QPushButton* m_deleteButton;
    std::vector<recurring::Rule> m_rules;
    QDate m_checkedDate;
    QPointer<DueWindow> m_dueWindow;
    // Whether the rule that the rule window just saved has an occurrence due.
    bool m_savedRuleDue = false;
};
