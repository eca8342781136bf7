/*
 * Builds the tab that edits the sync settings, shows what the sync engine has seen, and sends its
 * four buttons to the engine. Each click handler asks the engine to change settings, take a
 * password or sync. It then calls refill so the fields, the state line and the computers table are
 * read again from the engine, and last passes a one-line outcome to the hooks' report if one is
 * set. refill also runs after the engine's synced signal while the group is visible, and on each
 * non-spontaneous show, so a hidden tab does no work until it is opened.
 */
#include "gui/tools/syncgroup.h"

#include "gui/listtable.h"
#include "gui/tools/toolcontrols.h"
#include "sync/syncengine.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/filedialogs.h"
#include "platform/widgets/handler.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>

#include <utility>

namespace {

// Column indexes of m_computers, in the order of the five headers given to setUpListTable;
// ColumnCount sizes the table and must stay last.
enum Column { Machine, LastRecord, Read, Records, Unread, ColumnCount };

// A line edit with an object name and a fixed geometry, the counterpart of namedButton for edits.
QLineEdit* edit(const char* name, const QRect& geometry, QWidget* parent)
{
    auto* result = new QLineEdit(parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setGeometry(geometry);
    return result;
}

// "12 KB / 12 KB": how much of the computer's log this computer has read.
QString kilobytes(qint64 bytes)
{
    // Rounds up to whole kilobytes, so any byte read shows as at least 1 KB: 0 gives 0 KB, 1 and
    // 1024 give 1 KB, and 1025 gives 2 KB.
    return platform::intText((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

// What kept records of a computer from being read here, in a few words; empty when nothing did.
QString unreadText(const syncing::ComputerSeen& computer)
{
    // The parts come in a fixed order (version, damaged count, count under another password)
    // joined by ", "; a computer with newer unset, 0 damaged and 3 under another key shows a
    // single part.
    QStringList parts;
    if (computer.newer)
        parts.append(QStringLiteral("需要新版本的 Kestrilan"));
    if (computer.damaged > 0)
        parts.append(QStringLiteral("损坏 ") + platform::intText(computer.damaged) + QStringLiteral(" 条"));
    if (computer.otherKey > 0)
        parts.append(QStringLiteral("另一个同步密码 ") + platform::intText(computer.otherKey) + QStringLiteral(" 条"));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// The edits and buttons are made in the initializer list in the members' declared order, each at
// its fixed place, so the body can label and wire them.
SyncGroup::SyncGroup(syncing::SyncEngine& engine, MainWindowHooks hooks, QWidget* parent)
    : QGroupBox(QStringLiteral("多台电脑"), parent)
    , m_engine(engine)
    , m_hooks(std::move(hooks))
    , m_folder(edit("EditSyncFolder", {84, 20, 474, 22}, this))
    , m_choose(namedButton(QStringLiteral("选择…"), "ButtonSyncFolder", {566, 19, 70, 25}, this))
    , m_machine(edit("EditSyncMachine", {84, 50, 160, 22}, this))
    , m_save(namedButton(QStringLiteral("保存设置"), "ButtonSyncSave", {644, 19, 90, 25}, this))
    , m_password(edit("EditSyncPassword", {84, 80, 160, 22}, this))
    , m_setPassword(namedButton(QStringLiteral("输入密码"), "ButtonSyncPassword", {252, 79, 80, 25}, this))
    , m_syncNow(namedButton(QStringLiteral("立即同步"), "ButtonSyncNow", {644, 79, 90, 25}, this))
    , m_state(new QLabel(this))
    , m_computers(new QTableWidget(0, ColumnCount, this))
{
    setObjectName(QStringLiteral("syncGroup"));
    // labelFor also gives each edit the label text as its accessible name.
    labelFor(m_folder, QStringLiteral("同步文件夹"), {8, 23, 74, 18}, this);
    labelFor(m_machine, QStringLiteral("本机名称"), {8, 53, 74, 18}, this);
    labelFor(m_password, QStringLiteral("同步密码"), {8, 83, 74, 18}, this);
    m_password->setEchoMode(QLineEdit::Password);
    m_choose->setAccessibleDescription(QStringLiteral("选择由同步工具 (Syncthing、NAS 或网盘) 保持一致的文件夹"));
    m_save->setAccessibleDescription(QStringLiteral("把同步文件夹和本机名称写入 sync.ini 并开始同步"));
    m_setPassword->setAccessibleDescription(
        QStringLiteral("同步文件夹已加密时输入它的同步密码; 文件夹还没有记录时为它设置同步密码"));
    m_syncNow->setAccessibleDescription(QStringLiteral("发送本机的改动, 读入其他电脑的改动"));
    // Not kept as a member; the group owns it as its parent.
    auto* machineNote = new QLabel(QStringLiteral("其他电脑在“多台电脑”中看到的名字; 同名的电脑也各自同步"), this);
    machineNote->setGeometry(252, 53, 482, 18);

    m_state->setObjectName(QStringLiteral("LabelSyncState"));
    m_state->setGeometry(8, 110, 726, 18);

    m_computers->setObjectName(QStringLiteral("TableComputers"));
    m_computers->setAccessibleName(QStringLiteral("其他电脑"));
    m_computers->setAccessibleDescription(
        QStringLiteral("同步文件夹中的其他电脑: 最后一条记录的时间, 本机已读取多少, 无法读取的记录"));
    setUpListTable(m_computers, {QStringLiteral("电脑"), QStringLiteral("最后一条记录"), QStringLiteral("已读取 / 日志大小"),
                                 QStringLiteral("记录数"), QStringLiteral("无法读取")},
                   {130, 140, 140, 70, 220});
    m_computers->setGeometry(8, 134, 726, 160);

    platform::bindHandler(m_choose, &QPushButton::clicked, this, &SyncGroup::chooseFolderClick);
    platform::bindHandler(m_save, &QPushButton::clicked, this, &SyncGroup::saveClick);
    platform::bindHandler(m_setPassword, &QPushButton::clicked, this, &SyncGroup::passwordClick);
    platform::bindHandler(m_syncNow, &QPushButton::clicked, this, &SyncGroup::syncNowClick);
    // A sync that ends while the tab is hidden is left for showEvent's refill; the group is the
    // connection's context, so the lambda goes with it, and runGuarded shows a failing refill
    // instead of letting it out of the slot.
    connect(&m_engine, &syncing::SyncEngine::synced, this, [this] {
        if (isVisible())
            platform::runGuarded([this] { refill(); });
    });
    // Filled once here, so the fields hold the saved settings before the first show.
    refill();
}

void SyncGroup::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Only a show from inside the program, such as switching to this tab, refills; one the window
    // system sends, such as restoring a minimised window, keeps what is shown.
    if (!event->spontaneous())
        platform::runGuarded([this] { refill(); });
}

void SyncGroup::refill()
{
    const syncing::SyncSettings& settings = m_engine.settings();
    m_folder->setText(QDir::toNativeSeparators(settings.folder));
    // An unset machine name shows the default name, so Save without editing stores that default.
    m_machine->setText(settings.machine.isEmpty() ? syncing::defaultMachineName() : settings.machine);
    QString state;
    // Chosen in this order: not shared, folder absent, password needed, shared; a folder that is
    // both absent and encrypted reports only its absence.
    if (!m_engine.isShared())
        state = QStringLiteral("未共用: 选择同步文件夹并保存, 本机的账本就与同一文件夹中的其他电脑保持一致");
    else if (m_engine.folderAbsent())
        state = QStringLiteral("同步文件夹暂时不在: ") + QDir::toNativeSeparators(settings.folder);
    else if (m_engine.needsPassword())
        state = QStringLiteral("同步文件夹中的记录已加密: 请输入同步密码");
    else
        state = QStringLiteral("已共用, 本机名称 ") + settings.machine;

    // One copy feeds both the clock warnings and the table rows.
    const std::vector<syncing::ComputerSeen> computers = m_engine.computers();
    for (const syncing::ComputerSeen& computer : computers) {
        // Each computer whose clock is ahead adds its own "; " part, so two such computers give
        // two warnings after the state.
        if (computer.daysAhead > 0)
            state += QStringLiteral("; ") + computer.machine + QStringLiteral(" 的时钟快了 ") + platform::intText(computer.daysAhead)
                     + QStringLiteral(" 天");
    }
    m_state->setText(state);
    m_state->setAccessibleName(state);
    // Both buttons need a shared folder; Save and the chooser stay enabled so sharing can be
    // started.
    m_syncNow->setEnabled(m_engine.isShared());
    m_setPassword->setEnabled(m_engine.isShared());

    // setRowCount drops rows left from a longer earlier list; setItem then replaces every cell of
    // the rows kept.
    m_computers->setRowCount(int(computers.size()));
    for (int row = 0; row < int(computers.size()); ++row) {
        const syncing::ComputerSeen& computer = computers[std::size_t(row)];
        m_computers->setItem(row, Machine, listCell(computer.machine));
        m_computers->setItem(row, LastRecord, listCell(computer.lastRecord.isEmpty() ? QStringLiteral("(尚无)") : computer.lastRecord));
        m_computers->setItem(row, Read, listCell(kilobytes(computer.readBytes) + QStringLiteral(" / ") + kilobytes(computer.logBytes),
                                                 Qt::AlignRight | Qt::AlignVCenter));
        m_computers->setItem(row, Records, listCell(platform::intText(computer.records), Qt::AlignRight | Qt::AlignVCenter));
        m_computers->setItem(row, Unread, listCell(unreadText(computer)));
    }
}

void SyncGroup::chooseFolderClick()
{
    // The dialog starts at the folder now typed, saved or not; its cancel returns an empty string
    // and the field keeps its text.
    const QString folder = platform::askFile(
        this, {platform::FileRequest::Mode::Folder, QStringLiteral("选择同步文件夹"), m_folder->text(), {}});
    if (!folder.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(folder));
}

void SyncGroup::saveClick()
{
    // Trimmed and turned back to '/' separators, the form refill converts from for display.
    const QString folder = QDir::fromNativeSeparators(m_folder->text().trimmed());
    // Two families' ledgers merged cannot be taken apart again: asked first.
    if (const QString warning = m_engine.otherFamilyWarning(folder); !warning.isEmpty() && !platform::confirm(warning))
        return;
    m_engine.changeSettings({folder, m_machine->text().trimmed()});
    // isShared is read after changeSettings, so the message describes the new settings; settings
    // that leave the engine unshared give the second text.
    QString outcome = m_engine.isShared() ? QStringLiteral("同步设置已保存") : QStringLiteral("同步设置已保存: 本机不再共用账本");
    // A sync is tried at once only when the folder can be read without a password; a non-empty
    // result replaces the saved message.
    if (m_engine.isShared() && !m_engine.needsPassword()) {
        const QString synced = m_engine.syncNow();
        if (!synced.isEmpty())
            outcome = synced;
    }
    // Runs before report, so the tab already shows the new state when the message appears.
    refill();
    if (m_hooks.report)
        m_hooks.report(outcome);
}

void SyncGroup::passwordClick()
{
    // Taken as typed, untrimmed, so spaces count as part of the password.
    const QString password = m_password->text();
    // Nothing is handed to the engine; the Error carries the request for a password.
    if (password.isEmpty())
        throw platform::Error(QStringLiteral("请输入同步密码"));
    // A log this computer wrote before the password is written again under it: said so.
    const bool hadLog = QFileInfo::exists(m_engine.ownLogPath());
    m_engine.setPassword(password);
    // Cleared right after the engine takes it, before syncNow, so a failing sync does not leave it
    // in the field.
    m_password->clear();
    const QString synced = m_engine.syncNow();
    refill();
    // A non-empty sync result is appended after "; "; otherwise only this message is reported.
    const QString outcome = hadLog ? QStringLiteral("本机的同步记录已用同步密码重新写入") : QStringLiteral("同步密码正确");
    if (m_hooks.report)
        m_hooks.report(synced.isEmpty() ? outcome : outcome + QStringLiteral("; ") + synced);
}

void SyncGroup::syncNowClick()
{
    // An empty result means nothing new went out or came in, and is reported as such.
    const QString synced = m_engine.syncNow();
    refill();
    if (m_hooks.report)
        m_hooks.report(synced.isEmpty() ? QStringLiteral("已同步: 没有新的改动") : synced);
}
