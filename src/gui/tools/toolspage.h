#pragma once

#include "gui/mainwindowhooks.h"

#include <QDate>
#include <QObject>

#include <functional>

class LedgerService;
class QTabWidget;
class QWidget;
class RecurringGroup;
class RestoreGroup;
class TransferGroup;

namespace syncing {
class SyncEngine;
}

// What the tools page holds beyond the design's backup group: "导入导出" below it, then one tab
// each for "恢复数据库", "定期收支", "回收站", "家庭成员", "账户", "对账", "多台电脑" and "手机记账". Its
// widgets belong to the page they are put on.
class ToolsPage : public QObject {
    Q_OBJECT
public:
    ToolsPage(LedgerService& ledger, syncing::SyncEngine& sync, MainWindowHooks hooks, std::function<QDate()> today,
              QWidget* page);

    QTabWidget* tabs() const { return m_tabs; }
    RestoreGroup& restoreGroup() const { return *m_restore; }
    RecurringGroup& recurringGroup() const { return *m_recurring; }
    TransferGroup& transferGroup() const { return *m_transfer; }

private:
    TransferGroup* m_transfer;
    QTabWidget* m_tabs;
    RestoreGroup* m_restore;
    RecurringGroup* m_recurring;
};
