/*
 * Creates the tools page's widgets as children of the page or of its tab widget, and keeps
 * pointers to the four the main window reaches through the accessors; the other tabs are owned by
 * the tab widget alone. Tabs appear in the order they are added.
 */
#include "gui/tools/toolspage.h"

#include "gui/tools/accountsgroup.h"
#include "gui/tools/membersgroup.h"
#include "gui/tools/phonegroup.h"
#include "gui/tools/reconcilegroup.h"
#include "gui/tools/recurringgroup.h"
#include "gui/tools/restoregroup.h"
#include "gui/tools/syncgroup.h"
#include "gui/tools/transfergroup.h"
#include "gui/tools/trashgroup.h"

#include <QTabWidget>

ToolsPage::ToolsPage(LedgerService& ledger, syncing::SyncEngine& sync, MainWindowHooks hooks,
                     std::function<QDate()> today, QWidget* page)
    : QObject(page)
    , m_transfer(new TransferGroup(ledger, hooks, page))
    , m_tabs(new QTabWidget(page))
    , m_restore(new RestoreGroup(ledger, hooks, m_tabs))
    , m_recurring(new RecurringGroup(ledger, hooks, std::move(today), m_tabs))
{
    m_tabs->setObjectName(QStringLiteral("toolsTabs"));
    m_tabs->setGeometry(0, 148, 753, 330);
    m_tabs->addTab(m_restore, QStringLiteral("恢复数据库"));
    m_tabs->addTab(m_recurring, QStringLiteral("定期收支"));
    m_tabs->addTab(new TrashGroup(ledger, hooks, m_tabs), QStringLiteral("回收站"));
    m_tabs->addTab(new MembersGroup(ledger, hooks, m_tabs), QStringLiteral("家庭成员"));
    auto* accountsTab = new AccountsGroup(ledger, hooks, m_tabs);
    auto* reconcileTab = new ReconcileGroup(ledger, hooks, m_tabs);
    m_tabs->addTab(accountsTab, QStringLiteral("账户"));
    m_tabs->addTab(reconcileTab, QStringLiteral("对账"));
    // Both tabs exist before the connect; choosing an account in the accounts tab moves the
    // reconcile tab to that account.
    connect(accountsTab, &AccountsGroup::accountChosen, reconcileTab, &ReconcileGroup::chooseAccount);
    m_tabs->addTab(new SyncGroup(sync, hooks, m_tabs), QStringLiteral("多台电脑"));
    m_tabs->addTab(new PhoneGroup(ledger, hooks, m_tabs), QStringLiteral("手机记账"));
}
