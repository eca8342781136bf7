#pragma once

#include "ledgersession.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class ReportPage;
class ToolsPage;
class UndoShortcut;

namespace Ui {
class TForm1;
}

// The main window: the ledger page, the tools page, the about page and the status bar.
class TForm1 : public QMainWindow {
    Q_OBJECT
    // The open ledger and what follows its writes, owned by the window set.
    LedgerSession& m_session;

public:
    explicit TForm1(LedgerSession& session, QWidget* parent = nullptr);
    ~TForm1() override;

    // The designed controls, reached by the other windows through Form1.
    const std::unique_ptr<Ui::TForm1> ui;

    // The session's parts under the design's names: the one connection of the ledger (gone after
    // a failed start), the two datasets and the grid's data source.
    std::unique_ptr<platform::Database>& ADOConnection1;
    platform::Dataset& ADOQuery1;
    platform::Dataset& ADOQuery2;
    platform::DataSource& DataSource1;
    // Every write of the program goes through the service, which announces it when committed.
    LedgerService& ledger;
    // The totals' amounts as the last pass over the rows found them, kept in step with the writes.
    AmountLists& amountLists;
    QTimer Timer;
    // The reports page, tab 1 of PageControl1.
    ReportPage* reportPage = nullptr;
    // The tools page's groups below "导入导出", one tab each: "恢复数据库" first.
    QTabWidget* toolsTabs = nullptr;
    // Ctrl+Z: the changes made since the start, taken back newest first.
    UndoShortcut* undoShortcut = nullptr;

    // The status panels 0 to 4: each writer replaces a panel's whole text.
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    // Once, at the start: the ledger's connection and rows as the preload found them, when it
    // could open and read the file; false when the ledger is to be opened as usual.
    bool takePreloadedLedger();
    // True after a failed start: the program ends without entering the event loop.
    bool terminateRequested() const { return m_terminateRequested; }

    void FormCreate();
    void FormCloseQuery(bool& canClose);
    void TimerTimer();
    void DBGrid1CellClick();
    void Button_closeClick();
    void ButtonreClick();
    void ComboBoxsearchChange();
    void ButtonsearchClick();
    void DateTimePicker1Change();
    void Button2Click();
    void ButtonbakdatabasaClick();
    void Image1Click();
    void Button1Click();
    void ButtonaddnewinfoClick();
    void DBGrid1DblClick();
    void ButtondelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Files dropped on the window are imported as if chosen with "导入文件".
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectHandlers();
    void setupStatusBar();
    // Starts keeping the ledger in step with the family's other computers (sync.ini); a failure is
    // shown in panel 4.
    void startSharing();
    void attachReportPage();
    void makeDefaultButton(QPushButton* button);
    void openWebLink();

    std::array<QLabel*, 5> m_panels{};
    QPushButton* m_defaultButton = nullptr;
    bool m_terminateRequested = false;
    // The tools page's groups beyond the design's backup group.
    ToolsPage* m_toolsPage = nullptr;
};

// The main window, set before its FormCreate runs.
extern TForm1* Form1;

