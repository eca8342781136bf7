#include "ui_Unit1.h"
#include "Unit1.h"

#include "gui/backuptofolder.h"
#include "gui/datafolderline.h"
#include "gui/dateconversion.h"
#include "gui/formwindow.h"
#include "gui/reportpage.h"
#include "gui/tools/membersgroup.h"
#include "gui/tools/recurringgroup.h"
#include "gui/tools/restoregroup.h"
#include "gui/tools/transfergroup.h"
#include "gui/tools/toolspage.h"
#include "gui/undoshortcut.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"
#include "Unit_mokuai.h"
#include "UnitaddeditdelXMLB.h"

#include "platform/core/backup.h"
#include "platform/core/convert.h"
#include "platform/core/programfolder.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"
#include "platform/widgets/weblink.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>

TForm1* Form1 = nullptr;

namespace {

const QString kKeywordPrompt = QStringLiteral("请输入搜索关键字");

// The local files a drag carries; none for text or links.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

TForm1::TForm1(LedgerSession& session, QWidget* parent)
    : QMainWindow(parent)
    , m_session(session)
    , ui(std::make_unique<Ui::TForm1>())
    , ADOConnection1(session.connection)
    , ADOQuery1(session.listQuery)
    , ADOQuery2(session.lookupQuery)
    , DataSource1(session.listSource)
    , ledger(session.ledger)
    , amountLists(session.amountLists)
{
    ui->setupUi(this);
    // A high-density screen gets the banner drawn at twice the size, so it stays sharp.
    ui->Image1->setPixmap(QPixmap(devicePixelRatioF() > 1 ? QStringLiteral(":/banner@2x.jpg")
                                                          : QStringLiteral(":/banner.jpg")));
    ui->Label5->setAttribute(Qt::WA_TranslucentBackground);

    ui->DBGrid1->setDataSource(&DataSource1);

    ui->ComboBoxsearch->setEditText(kKeywordPrompt);
    ui->ComboBoxsearch->setInsertPolicy(QComboBox::NoInsert);
    ui->ComboBoxsearchclass->setInsertPolicy(QComboBox::NoInsert);
    // The picker reads and writes dates as the ledger stores them, on any computer.
    ui->DateTimePicker1->setLocale(platform::dateLocale());
    ui->DateTimePicker1->setDisplayFormat(platform::dateLocale().dateFormat(QLocale::ShortFormat));

    ui->Label2->setText(QStringLiteral(KESTRILAN_MAKER_NAME " " KESTRILAN_MAKER_DOMAIN));
    ui->Label4->setText(QStringLiteral(KESTRILAN_MAKER_EMAIL));
    ui->Label6->setBuddy(ui->DateTimePicker1);
    // The label's two parts name the date picker and the date box; the spaces between are layout.
    ui->DateTimePicker1->setAccessibleName(QStringLiteral("按时间查看"));
    ui->EditDate->setAccessibleName(QStringLiteral("可按年、月、日查看"));
    // On Linux Qt reads a combo box's text as its name, so what the box is for goes into the
    // description as well, which every platform reads out.
    ui->ComboBoxsearch->setAccessibleName(QStringLiteral("搜索关键字"));
    ui->ComboBoxsearch->setAccessibleDescription(QStringLiteral("搜索关键字"));
    ui->ComboBoxsearchclass->setAccessibleName(QStringLiteral("搜索列"));
    ui->ComboBoxsearchclass->setAccessibleDescription(QStringLiteral("搜索列"));
    ui->DBGrid1->setAccessibleName(QStringLiteral("收支记录"));
    ui->Image1->setAccessibleName(QStringLiteral("Kestrilan"));
    ui->Image1->setAccessibleDescription(QStringLiteral("单击打开软件更新网页"));
    ui->EditDATABAKNAME->setAccessibleName(QStringLiteral("备份数据库"));
    ui->Edit_SoftVer->setAccessibleName(QStringLiteral("Ver"));
    addDataFolderLine(ui->GroupBox2, ui->Label4, platform::programFolder());

    MainWindowHooks hooks;
    hooks.refresh = &RefreshListAndTotals;
    hooks.report = [this](const QString& text) { setPanelText(4, text); };
    hooks.closeEditors = [] {
        if (Form2)
            Form2->close();
        if (Form3)
            Form3->close();
    };
    // The import's "新建类别…" adds to the family's list through the category editor's own write.
    hooks.addCategory = [](const QString& category) { Form4->appendCategory(category); };
    hooks.showAccount = [this](const QString& account) {
        ShowAccountEntries(account);
        ui->PageControl1->setCurrentIndex(0);
        setPanelText(4, QStringLiteral("账户 ") + account + QStringLiteral(" 的记录"));
    };
    hooks.shownRows = &ADOQuery1;
    undoShortcut = new UndoShortcut(this, session.history, hooks);
    ui->Buttondel->setToolTip(QStringLiteral("删除选中的记录; 删除的记录放在辅助工具的回收站里, 按 Ctrl+Z 可以找回"));

    setupStatusBar();
    attachReportPage();
    setUpFormWindow(this, QSize(769, 608),
                    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // The clock ticks at the timer's default of one second for the whole run.
    Timer.setInterval(1000);
    connectHandlers();
    Timer.start();

    m_toolsPage = new ToolsPage(ledger, m_session.sync, hooks, &QDate::currentDate, ui->TabSheet3);
    toolsTabs = m_toolsPage->tabs();
    auto* backupTo = new BackupToFolderButton(
        {[this] { return ui->EditDATABAKNAME->text(); }, [this] { m_toolsPage->restoreGroup().refill(); }},
        ui->GroupBox4);
    backupTo->setGeometry(108, 40, 66, 25);
    QWidget::setTabOrder(ui->Buttonbakdatabasa, backupTo);
    setAcceptDrops(true);
}

TForm1::~TForm1()
{
    // The grid is destroyed after the datasets it shows: it must not read them on the way out.
    ui->DBGrid1->setDataSource(nullptr);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::setupStatusBar()
{
    QStatusBar* bar = ui->StatusBar1;
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(19);
    static constexpr std::array<int, 5> widths{150, 100, 150, 150, 200};
    const std::array<QString, 5> descriptions{QStringLiteral("当前日期和时间"), QStringLiteral("记录数"),
                                              QStringLiteral("支出金额合计"), QStringLiteral("收入金额合计"),
                                              QStringLiteral("收支差额或上一操作的结果")};
    for (int i = 0; i < int(m_panels.size()); ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The panel's text is its accessible name, so a screen reader reads the value and hears
        // of each change; what the panel is goes into the description.
        panel->setAccessibleDescription(descriptions[std::size_t(i)]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        // The last panel reaches to the right end of the bar whatever its stored width.
        const bool last = i + 1 == int(m_panels.size());
        if (!last)
            panel->setFixedWidth(widths[std::size_t(i)]);
        else
            panel->setMinimumWidth(0);
        bar->addWidget(panel, last ? 1 : 0);
        m_panels[std::size_t(i)] = panel;
    }
}

void TForm1::attachReportPage()
{
    reportPage = new ReportPage(ledger);
    reportPage->setObjectName(QStringLiteral("reportPage"));
    ui->PageControl1->insertTab(1, reportPage, QStringLiteral("统计报表"));
    connect(reportPage, &ReportPage::statusMessage, this, [this](const QString& text) { setPanelText(4, text); });
}

void TForm1::connectHandlers()
{
    using platform::bindHandler;
    bindHandler(&Timer, &QTimer::timeout, this, &TForm1::TimerTimer);
    bindHandler(ui->DBGrid1, &platform::DbGrid::cellClicked, this, &TForm1::DBGrid1CellClick);
    bindHandler(ui->DBGrid1, &platform::DbGrid::dblClicked, this, &TForm1::DBGrid1DblClick);
    bindHandler(ui->Button_close, &QPushButton::clicked, this, &TForm1::Button_closeClick);
    bindHandler(ui->Buttonre, &QPushButton::clicked, this, &TForm1::ButtonreClick);
    bindHandler(ui->ComboBoxsearch, &QComboBox::editTextChanged, this, &TForm1::ComboBoxsearchChange);
    bindHandler(ui->Buttonsearch, &QPushButton::clicked, this, &TForm1::ButtonsearchClick);
    bindHandler(ui->DateTimePicker1, &QDateEdit::dateChanged, this, &TForm1::DateTimePicker1Change);
    bindHandler(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    bindHandler(ui->Buttonbakdatabasa, &QPushButton::clicked, this, &TForm1::ButtonbakdatabasaClick);
    bindHandler(ui->Image1, &platform::ImageBox::clicked, this, &TForm1::Image1Click);
    bindHandler(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    bindHandler(ui->Buttonaddnewinfo, &QPushButton::clicked, this, &TForm1::ButtonaddnewinfoClick);
    bindHandler(ui->Buttondel, &QPushButton::clicked, this, &TForm1::ButtondelClick);
}

void TForm1::setPanelText(int panel, const QString& text)
{
    m_panels.at(std::size_t(panel))->setText(text);
    // An outcome longer than the last panel (a restore names two files) is read whole on hover.
    if (panel == 4)
        m_panels[4]->setToolTip(text);
}

QString TForm1::panelText(int panel) const
{
    return m_panels.at(std::size_t(panel))->text();
}

bool TForm1::takePreloadedLedger()
{
    return m_session.takePreloadedLedger();
}

void TForm1::FormCreate()
{
    {
        // Setting today's date is not a change by the user: EditDate stays empty.
        const QSignalBlocker quiet(ui->DateTimePicker1);
        ui->DateTimePicker1->setDate(QDate::currentDate());
    }
    setWindowTitle(windowTitle() + ui->Edit_SoftVer->text());

    try {
        OpenLedger();
        ReloadAllRecords();
    } catch (const std::exception&) {
        m_session.dropLedger();
        platform::showBox({QStringLiteral("不能连接到数据库!"), QStringLiteral("提示信息"), QMessageBox::Information,
                           platform::BoxRequest::Buttons::Ok});
        m_terminateRequested = true;
        return;
    }
    // Only a file that opened and read as a ledger is brought up to date; a failure is shown and
    // the ledger is used as it is.
    platform::runGuarded(&MigrateLedger);
    // A bad amount must not lock the user out: the totals' failure is shown, and the rows stay
    // on screen so the entry can be corrected.
    platform::runGuarded(&RefreshTotals);
    startSharing();
    // Dates another computer's locale wrote are offered for conversion once the sharing records
    // writes, so that the other computers receive the converted dates.
    platform::runGuarded([this] {
        if (const int converted = offerDateConversion(ledger)) {
            RefreshListAndTotals();
            setPanelText(4, QStringLiteral("已转换 ") + platform::intText(converted) + QStringLiteral(" 条记录的日期"));
        }
    });
    // Due recurring entries are proposed once the window is up, as the event loop starts.
    RecurringGroup* recurring = &m_toolsPage->recurringGroup();
    QTimer::singleShot(0, recurring, [recurring] { platform::runGuarded([recurring] { recurring->checkDate(); }); });
}

void TForm1::startSharing()
{
    syncing::SyncEngine& sync = m_session.sync;
    // Entries that came from another computer are shown as after an import: the list and totals
    // are read again (from the kept rows, which followed the merge), then panel 4 says what came.
    connect(&sync, &syncing::SyncEngine::synced, this, [this](const QString& text) {
        // An open record editor keeps its row and what is typed in it: the list is read again when
        // it closes, as its save or cancel does anyway.
        const bool editing = (Form2 && Form2->isVisible()) || ADOQuery1.state() == platform::Dataset::State::Edit
                             || ADOQuery1.state() == platform::Dataset::State::Insert;
        // A search or a date chosen stays: what came shows where it matches.
        if (!editing)
            platform::runGuarded(&RefreshShownRowsAndTotals);
        setPanelText(4, text);
    });
    connect(&sync, &syncing::SyncEngine::failed, this,
            [this](const QString& message) { setPanelText(4, QStringLiteral("同步失败: ") + message); });
    connect(&sync, &syncing::SyncEngine::categoriesChanged, this, [] {
        if (Form4)
            platform::runGuarded([] { Form4->reloadCategories(); });
    });
    try {
        sync.start();
    } catch (const platform::Error& e) {
        // A shared folder that is not there (a NAS not mounted) must not keep the ledger from opening.
        setPanelText(4, QStringLiteral("同步失败: ") + e.message());
        return;
    }
    sync.watch();
    QTimer::singleShot(0, &sync, &syncing::SyncEngine::syncQuietly);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    platform::runGuarded([this, &canClose] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    // The main window's close ends the program, hidden secondary windows or not.
    QCoreApplication::quit();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag ends first: the program the files came from is not kept waiting on the preview.
    QMetaObject::invokeMethod(
        this, [this, paths] { platform::runGuarded([this, &paths] { m_toolsPage->transferGroup().importFiles(paths); }); },
        Qt::QueuedConnection);
}

void TForm1::FormCloseQuery(bool& canClose)
{
    canClose = platform::confirm(QStringLiteral("您真的要退出吗"));
}

void TForm1::Button_closeClick()
{
    close();
}

void TForm1::TimerTimer()
{
    // One reading of the clock, so the date and the time always belong to the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = platform::dateText(now.date());
    setPanelText(0, QStringLiteral("今天是") + date + u' ' + platform::timeText(now.time()));
    ui->EditDATABAKNAME->setText(date + QStringLiteral("_BAK_"));
    // A new day may bring recurring entries due.
    m_toolsPage->recurringGroup().checkDate();
}

void TForm1::DBGrid1CellClick()
{
    setPanelText(4, ui->DBGrid1->selectedFieldText());
}

void TForm1::ButtonreClick()
{
    // The service announces this program's writes; another program's the full refresh finds.
    reportPage->fileMayHaveChanged();
    RefreshListAndTotals();
}

void TForm1::ComboBoxsearchChange()
{
    makeDefaultButton(ui->Buttonsearch);
}

void TForm1::makeDefaultButton(QPushButton* button)
{
    if (m_defaultButton == button)
        return;
    m_defaultButton = button;
    button->setDefault(true);
    // Outside a dialog Qt routes no Enter to a default button: the window does it itself.
    const QList<QWidget*> children = ui->centralwidget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->focusPolicy() != Qt::NoFocus)
            child->installEventFilter(this);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_defaultButton) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool wantsEnter = qobject_cast<QPushButton*>(watched) || qobject_cast<QPlainTextEdit*>(watched);
        if (enter && !wantsEnter && key->modifiers() == Qt::NoModifier && m_defaultButton->isVisible()
            && m_defaultButton->isEnabled()) {
            m_defaultButton->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ButtonsearchClick()
{
    const QString keyword = ui->ComboBoxsearch->currentText();
    if (keyword.isEmpty() || keyword == kKeywordPrompt) {
        platform::showMessage(kKeywordPrompt);
        return;
    }
    SearchEntries(ui->ComboBoxsearchclass->currentText(), keyword);
    setPanelText(1, QStringLiteral("共找到") + platform::intText(ADOQuery1.recordCount()) + QStringLiteral(" 个记录"));
    SetGridColumnWidths();
}

void TForm1::DateTimePicker1Change()
{
    ui->EditDate->setText(platform::dateText(ui->DateTimePicker1->date()));
}

void TForm1::Button2Click()
{
    const QString date = ui->EditDate->text();
    if (date.isEmpty()) {
        platform::showMessage(QStringLiteral("请选择时间段"));
        return;
    }
    DateViewTotals(date);
    SetGridColumnWidths();
}

void TForm1::ButtonbakdatabasaClick()
{
    const QString folder = platform::programFolder();
    const QString target = folder + platform::backupFileName(ui->EditDATABAKNAME->text());
    const bool done = platform::backupDatabase(folder + QStringLiteral("data.mdb"), target);
    m_toolsPage->restoreGroup().refill();
    platform::showMessage(done ? QStringLiteral("备份数据库,成功!") : QStringLiteral("备份数据库,失败!"));
}

void TForm1::openWebLink()
{
    platform::openUrl(QUrl(QStringLiteral(KESTRILAN_MAKER_SITE "/?qq=Vordamix") + ui->Edit_SoftVer->text()));
}

void TForm1::Image1Click()
{
    openWebLink();
}

void TForm1::Button1Click()
{
    openWebLink();
}

void TForm1::ButtonaddnewinfoClick()
{
    QTabWidget* pages = Form2->ui->PageControl1;
    pages->setTabVisible(pages->indexOf(Form2->ui->TabSheet1), true);
    pages->setTabVisible(pages->indexOf(Form2->ui->TabSheet2), false);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::DBGrid1DblClick()
{
    // A search that found nothing still opens the editor: its change then begins a new row.
    if (panelText(1) == QStringLiteral("共 0 个记录"))
        return;
    QTabWidget* pages = Form2->ui->PageControl1;
    pages->setTabVisible(pages->indexOf(Form2->ui->TabSheet2), true);
    pages->setTabVisible(pages->indexOf(Form2->ui->TabSheet1), false);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
    Form2->ui->Edit_falseortrue->setText(QStringLiteral("false"));
}

void TForm1::ButtondelClick()
{
    Form3->show();
    Form3->raise();
    Form3->activateWindow();
}
