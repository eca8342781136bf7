// The group "导入导出" on the tools page and the import preview, driven through the real main
// window: the export's file, the preview's verdicts, the one-transaction write, refused files.
#include "fixture.h"

#include "gui/importpreview.h"
#include "import/csv.h"
#include "import/ledgertransfer.h"
#include "ui_importpreview.h"
#include "ui_Unit1.h"
#include "Unit1.h"

#include "platform/core/convert.h"
#include "platform/core/sqlite.h"
#include "platform/widgets/filedialogs.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>

using fixture::Entry;
using fixture::Files;
using fixture::PreviewWatch;

namespace {

// The six columns an import file must start with. Tests build their input files behind this
// header.
const QString kHeader = QStringLiteral("项目名称,项目类别,时间日期,支出或收入,金额,项目备注");

// Finds a button by object name on the tools tab. fixture::require stops the test with a message
// naming the button, instead of a click on a null pointer.
QPushButton* groupButton(const char* name)
{
    auto* button = Form1->ui->TabSheet3->findChild<QPushButton*>(QString::fromLatin1(name));
    fixture::require(button, QStringLiteral("no button ") + QLatin1String(name) + QStringLiteral(" on the tools page"));
    return button;
}

void clickExport()
{
    // Clicking through QTest runs the same handler a user's click would.
    QTest::mouseClick(groupButton("ButtonExportCsv"), Qt::LeftButton);
}

void clickImport()
{
    QTest::mouseClick(groupButton("ButtonImportCsv"), Qt::LeftButton);
}

// Sets the column combo's text, clears the keyword edit with select-all and Delete, types the
// keyword, and clicks search. Clearing first means only the new keyword is searched.
void search(const QString& column, const QString& keyword)
{
    Form1->ui->ComboBoxsearchclass->setEditText(column);
    QLineEdit* edit = Form1->ui->ComboBoxsearch->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    fixture::typeText(edit, keyword);
    QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
}

// The column texts of the preview's table, row by row.
QList<QStringList> previewCells(const ImportPreview& preview)
{
    // Reads each cell's display text, so comparisons see what the user sees.
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    QList<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells);
    }
    return rows;
}

// The horizontal header labels, used to check which columns a preview shows.
QStringList previewHeader(const ImportPreview& preview)
{
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c)
        names.append(model->headerData(c, Qt::Horizontal).toString());
    return names;
}

// XMLB.txt is removed from the listing, so only other files an export might add or leave count in
// the comparison.
QStringList folderFiles(const QString& path)
{
    QStringList files = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    files.removeAll(QStringLiteral("XMLB.txt"));
    return files;
}

// One leading mark is dropped because the export starts with one. A parse error is only logged,
// and the records are still returned, so the comparison that follows shows what differs.
QList<QStringList> csvRecords(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const csv::Table table = csv::parse(text);
    if (!table.error.isEmpty())
        qWarning("%s", qPrintable(table.error));
    return table.records();
}

} // namespace

class TestTransfer : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all slots. Each test then builds its own fixture::Program.
    void initTestCase() { fixture::initApplication(); }

    void exportWritesTheRowsTheGridShows();
    void refusedExportLeavesNoFile();
    void replacedExportStaysPrivate();
    void importPreviewsThenWritesOnlyOnImport();
    void importIsAllOrNothing();
    void refusedFileOpensNoPreview_data();
    void refusedFileOpensNoPreview();
    void previewOfBill();
    void spreadsheetOpensExport();
};

void TestTransfer::exportWritesTheRowsTheGridShows()
{
    fixture::Program program;
    Files files;
    auto* group = Form1->ui->TabSheet3->findChild<QGroupBox*>(QStringLiteral("GroupBoxTransfer"));
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("导入导出"));
    // The exact geometry pins the group's place on the tools page: y 88, width 753, height 56.
    QCOMPARE(group->geometry(), QRect(0, 88, 753, 56));

    // files.answer is the path the stubbed file dialog returns. Each request the program makes is
    // recorded in files.requests.
    files.answer = program.folder.path(QStringLiteral("all.csv"));
    clickExport();
    QCOMPARE(files.requests.size(), 1);
    const platform::FileRequest& request = files.requests.first();
    QCOMPARE(request.mode, platform::FileRequest::Mode::Save);
    QString today = platform::dateText(QDate::currentDate());
    // The suggested name is today's date text with slashes turned into dashes, since a slash
    // cannot be part of a file name. A date text like 2026/12/1 gives "2026-12-1_导出.csv" in the
    // program folder.
    QCOMPARE(request.path, program.folder.path(today.replace(u'/', u'-') + QStringLiteral("_导出.csv")));

    const QByteArray all = program.folder.readFile(QStringLiteral("all.csv"));
    // The export starts with the UTF-8 byte order mark.
    QVERIFY(all.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> records = csvRecords(all);
    // One header record plus one per household entry.
    QCOMPARE(records.size(), 1 + fixture::householdEntries().size());
    QCOMPARE(records.first(), ledgertransfer::exportColumns());
    // The first entry: a number first, then the six ledger fields, then three empty columns, ten
    // in all, in the order exportColumns gives.
    QCOMPARE(records.at(1), (QStringList{"1", "大米", "家庭支出", "2026/12/1", "支出", "120", "十斤", "", "", ""}));
    // Panel 4 of the status bar reports the count, here 12, one per household entry.
    QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已导出 12 条记录"));

    // After a search, only what was found.
    search(QStringLiteral("项目名称"), QStringLiteral("费"));
    // The export now writes what the grid shows after the search: the two rows whose name contains
    // 费.
    files.answer = program.folder.path(QStringLiteral("found.csv"));
    clickExport();
    records = csvRecords(program.folder.readFile(QStringLiteral("found.csv")));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(1).at(1), QStringLiteral("电费"));
    QCOMPARE(records.at(2).at(1), QStringLiteral("话费"));
    QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已导出 2 条记录"));

    // A cancelled dialog writes nothing.
    files.answer.clear();
    const QStringList before = folderFiles(program.folder.path());
    clickExport();
    QCOMPARE(folderFiles(program.folder.path()), before);
    // No message box either, because a cancelled dialog is not an error.
    QVERIFY(program.boxes.shown().isEmpty());
}

void TestTransfer::replacedExportStaysPrivate()
{
    fixture::Program program;
    // Files given a path presets the dialog's answer.
    Files files(program.folder.path(QStringLiteral("家庭账目.csv")));
    // An older file with owner-only permissions is already there. The export replaces it.
    program.folder.writeFile(QStringLiteral("家庭账目.csv"), "earlier");
    QVERIFY(QFile::setPermissions(files.answer, QFile::ReadOwner | QFile::WriteOwner));
    clickExport();
    QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已导出 12 条记录"));
    QVERIFY(program.folder.readFile(QStringLiteral("家庭账目.csv")).startsWith("\xEF\xBB\xBF"));
    const QFile::Permissions anyone = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther | QFile::ExeOwner;
    // ExeOwner is in the mask too, so the check proves the result is exactly read-write for the
    // owner and nothing for anyone else.
    QCOMPARE(QFile::permissions(files.answer) & (anyone | QFile::ReadOwner | QFile::WriteOwner),
             QFile::ReadOwner | QFile::WriteOwner);
}

void TestTransfer::refusedExportLeavesNoFile()
{
    fixture::Program program;
    Files files;
    // A folder where the file is to go: no one can write it, root included.
    QVERIFY(QDir(program.folder.path()).mkdir(QStringLiteral("导出.csv")));
    const QStringList before = folderFiles(program.folder.path());
    // Kept so that the failed export can be shown not to change panel 4.
    const QString panel4 = fixture::panelTexts().at(4);
    files.answer = program.folder.path(QStringLiteral("导出.csv"));
    clickExport();

    QCOMPARE(program.boxes.shown().size(), 1);
    const platform::BoxRequest& box = program.boxes.shown().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    // Only the start is compared: the Chinese prefix, then the "Cannot create file" wording with
    // the path. The system text after it is left out.
    QVERIFY2(box.text.startsWith(QStringLiteral("导出失败,没有写入文件。Cannot create file \"") + files.answer),
             qPrintable(box.text));
    QCOMPARE(folderFiles(program.folder.path()), before);
    QCOMPARE(fixture::panelTexts().at(4), panel4);
}

void TestTransfer::importPreviewsThenWritesOnlyOnImport()
{
    fixture::Program program;
    Files files;
    files.answer = program.folder.path(QStringLiteral("in.csv"));
    // Four records. The first has a quoted note containing CR LF, the second repeats a name
    // already in the ledger, the third is valid income, and the fourth has an invalid type.
    program.folder.writeFile(QStringLiteral("in.csv"),
                             (kHeader + QStringLiteral("\r\n"
                                                       "午餐,餐饮,2026/12/17,支出,25,\"食堂\r\n二楼\"\r\n"
                                                       "大米,家庭支出,2026/12/17,支出,30,\r\n"
                                                       "奖金,工资收入,2026/12/17,收入,500,\r\n"
                                                       "礼物,其他,2026/12/17,支出一次,80,\r\n"))
                                 .toUtf8());
    // The ledger's rows as text, compared after the cancel and after the import.
    const QList<QStringList> before = program.folder.entries();

    // First the user looks and cancels: nothing is written, and panel 4 says so.
    {
        // PreviewWatch runs the lambda on the dialog once it is shown. Because the dialog is
        // modal, the lambda is where the test acts inside it, and it must close the dialog for
        // clickImport to return.
        PreviewWatch watch([](ImportPreview& preview) {
            QCOMPARE(preview.windowTitle(), QStringLiteral("导入预览"));
            QVERIFY(preview.isModal());
            // Two rows will be imported and two skipped, matching the verdict column checked
            // below.
            QCOMPARE(preview.ui->LabelCounts->text(), QStringLiteral("将导入 2 条, 跳过 2 条"));
            QVERIFY(preview.ui->LabelSummary->isHidden());
            QCOMPARE(previewHeader(preview),
                     (QStringList{"结果", "项目名称", "项目类别", "时间日期", "支出或收入", "金额", "项目备注"}));
            const QList<QStringList> cells = previewCells(preview);
            QCOMPARE(cells.size(), 4);
            // The quoted note keeps its inner CR LF.
            QCOMPARE(cells.at(0), (QStringList{"导入", "午餐", "餐饮", "2026/12/17", "支出", "25", "食堂\r\n二楼"}));
            QCOMPARE(cells.at(1).first(), QStringLiteral("跳过: 已存在相同的项目名称"));
            QCOMPARE(cells.at(2).first(), QStringLiteral("导入"));
            QCOMPARE(cells.at(3).first(), QStringLiteral("跳过: 支出或收入不是“支出”或“收入”"));
            QTest::mouseClick(preview.ui->ButtonCancel, Qt::LeftButton);
        });
        clickImport();
        QVERIFY(watch.shown);
    }
    const platform::FileRequest& request = files.requests.first();
    // The open dialog allows picking several files.
    QCOMPARE(request.mode, platform::FileRequest::Mode::OpenMany);
    QCOMPARE(request.caption, QStringLiteral("导入文件"));
    QCOMPARE(request.filter, QStringLiteral("账单和表格 (*.csv *.xlsx *.zip *.txt);;所有文件 (*)"));
    QCOMPARE(groupButton("ButtonImportCsv")->text(), QStringLiteral("导入文件"));
    // Cancelling leaves the ledger as it was.
    QCOMPARE(program.folder.entries(), before);
    QCOMPARE(fixture::panelTexts().at(4), QStringLiteral("已取消导入"));

    // Then imports.
    {
        PreviewWatch watch([](ImportPreview& preview) {
            QVERIFY(preview.ui->ButtonImport->isEnabled());
            QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
        });
        clickImport();
        QVERIFY(watch.shown);
    }
    // If any box was shown, its text is printed with the failure.
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QList<QStringList> expected = before;
    // The new rows are appended in file order. The skipped duplicate and the invalid row are
    // absent.
    expected.append({"午餐", "餐饮", "2026/12/17", "支出", "25", "食堂\r\n二楼"});
    expected.append({"奖金", "工资收入", "2026/12/17", "收入", "500", ""});
    QCOMPARE(program.folder.entries(), expected);
    // The full refresh ran: the grid and the totals know the new rows.
    const QStringList panels = fixture::panelTexts();
    // 12 existing records plus the 2 imported gives 14. The totals include the new 25 expense and
    // 500 income.
    QCOMPARE(panels.at(1), QStringLiteral("共 14 个记录"));
    QCOMPARE(panels.at(2), QStringLiteral("支出金额共:440元"));
    QCOMPARE(panels.at(3), QStringLiteral("收入金额共:10007元"));
    QCOMPARE(panels.at(4), QStringLiteral("已导入 2 条记录"));
}

void TestTransfer::importIsAllOrNothing()
{
    fixture::Program program;
    Files files;
    files.answer = program.folder.path(QStringLiteral("in.csv"));
    // Twelve distinct new names, so every row is valid and none is skipped.
    QString file = kHeader + QStringLiteral("\r\n");
    for (int i = 1; i <= 12; ++i)
        file += QStringLiteral("新项目%1,其他,2026/12/17,支出,%1,\r\n").arg(i);
    program.folder.writeFile(QStringLiteral("in.csv"), file.toUtf8());

    // The engine refuses the tenth insert on the program's own connection, as a full disk would.
    const platform::Database& ledger = *Form1->ADOConnection1;
    ledger.exec(QStringLiteral("CREATE TEMP TABLE inserts(n INTEGER)"));
    ledger.exec(QStringLiteral("INSERT INTO inserts VALUES (0)"));
    // n is raised before the check, so inserts 1 to 9 pass and the 10th sets n to 10 and aborts.
    // The temp objects live only on this connection and never reach the file. The RAISE text
    // becomes the error in the box.
    ledger.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_tenth BEFORE INSERT ON main.data BEGIN "
                               "UPDATE inserts SET n = n + 1; "
                               "SELECT RAISE(ABORT, 'database or disk is full') FROM inserts WHERE n >= 10; END"));
    // The database file's bytes before the import. The comparison afterwards shows that the nine
    // inserts that passed were undone as well.
    const QByteArray before = program.folder.readFile(QStringLiteral("data.mdb"));
    const QStringList panelsBefore = fixture::panelTexts();

    PreviewWatch watch([](ImportPreview& preview) {
        QCOMPARE(preview.ui->LabelCounts->text(), QStringLiteral("将导入 12 条, 跳过 0 条"));
        QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
    });
    clickImport();
    QVERIFY(watch.shown);

    QCOMPARE(program.boxes.shown().size(), 1);
    const platform::BoxRequest& box = program.boxes.shown().first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, QStringLiteral("导入失败,没有写入任何记录: database or disk is full."));
    QCOMPARE(program.folder.readFile(QStringLiteral("data.mdb")), before);
    // The entry count and every panel text are unchanged, so no refresh showed rows that were
    // rolled back.
    QCOMPARE(program.folder.entries().size(), fixture::householdEntries().size());
    QCOMPARE(fixture::panelTexts(), panelsBefore);
}

void TestTransfer::refusedFileOpensNoPreview_data()
{
    // Files the import refuses before any preview, each paired with the exact text of the single
    // message box.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name column") << QByteArray("项目,金额\r\n1,2\r\n")
                                    << "不能导入: 文件中没有“项目名称”列。找到的列: “项目”, “金额”.";
    QTest::newRow("no bill, no export")
        << QByteArray("a,b\r\n1,2\r\n")
        << "不能导入: “in.csv”: 不是能识别的账单或导出文件。能导入: 支付宝账单 (2019-2026)、微信支付账单 (CSV 或 .xlsx)、"
           "京东交易流水、美团账单、工商银行借记卡明细 (CSV)、建设银行借记卡明细和中信银行信用卡账单 (.xls)、招商银行/中国银行/农业银行/交通银行对账单 (PDF)、本程序导出的 CSV。\n文件开头:\na,b\n1,2.";
    QTest::newRow("quote never closed")
        << (kHeader + QStringLiteral("\r\n午餐,餐饮,d,支出,5,\"未结束\r\n")).toUtf8() << "不能导入: 第 2 行的引号没有结束.";
    // The header with no line break and no records.
    QTest::newRow("header only") << kHeader.toUtf8() << "不能导入: 文件中只有标题行,没有记录.";
    QTest::newRow("empty") << QByteArray() << "不能导入: 文件是空的.";
}

void TestTransfer::refusedFileOpensNoPreview()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    fixture::Program program;
    Files files;
    files.answer = program.folder.path(QStringLiteral("in.csv"));
    program.folder.writeFile(QStringLiteral("in.csv"), bytes);
    const QList<QStringList> before = program.folder.entries();

    // If a preview did open, it is rejected at once so the test cannot hang on a modal dialog. The
    // check on watch.shown then fails.
    PreviewWatch watch([](ImportPreview& preview) { preview.reject(); });
    clickImport();
    // Lets anything queued by the click run before watch.shown is read.
    QCoreApplication::processEvents();
    QVERIFY(!watch.shown);
    QCOMPARE(program.boxes.texts(), QStringList{message});
    QCOMPARE(program.boxes.shown().first().icon, QMessageBox::Critical);
    QCOMPARE(program.folder.entries(), before);
}

void TestTransfer::previewOfBill()
{
    // The preview is built straight from a Source, with no file and no main window.
    fixture::initApplication();
    importrows::Source bill;
    bill.title = QStringLiteral("支付宝账单");
    bill.ownSummary = QStringList{QStringLiteral("共 3 笔记录"), QStringLiteral("支出: 2 笔 37.50 元")};
    // Each row holds the seven ledger fields, the original amount text, and a skip reason. An
    // empty reason means the row is imported, so the closed transfer is skipped.
    bill.rows = {
        {{"超市", "支付宝", "2026/12/1", "支出", "12", "", ""}, "¥12.50", ""},
        {{"退款", "支付宝", "2026/12/2", "收入", "25", "", ""}, "¥25.00", ""},
        {{"转账", "支付宝", "2026/12/3", "支出", "25", "", ""}, "¥25.00", "交易关闭"},
    };
    ImportPreview preview(bill);
    QCOMPARE(preview.windowTitle(), QStringLiteral("导入预览 - 支付宝账单"));
    QVERIFY(!preview.ui->LabelSummary->isHidden());
    QCOMPARE(preview.ui->LabelSummary->text(), QStringLiteral("账单自述: 共 3 笔记录, 支出: 2 笔 37.50 元"));
    // The counts and sums cover only the rows to be imported: 12 expense and 25 income. The
    // skipped transfer's 25 is not counted.
    QCOMPARE(preview.ui->LabelCounts->text(), QStringLiteral("将导入 2 条, 支出 12 元, 收入 25 元, 跳过 1 条"));
    QCOMPARE(previewHeader(preview),
             (QStringList{"结果", "项目名称", "项目类别", "时间日期", "支出或收入", "金额", "原金额", "项目备注"}));
    const QList<QStringList> cells = previewCells(preview);
    QCOMPARE(cells.at(0), (QStringList{"导入", "超市", "支付宝", "2026/12/1", "支出", "12", "¥12.50", ""}));
    // A skipped row's verdict is "跳过: " followed by its reason.
    QCOMPARE(cells.at(2).first(), QStringLiteral("跳过: 交易关闭"));

    // Nothing to import: only "取消" does anything.
    importrows::Source skipped;
    skipped.rows = {{{"a", "", "d", "支出", "1", "", ""}, "", "项目类别为空"}};
    ImportPreview nothing(skipped);
    // With nothing to import, the import button is disabled.
    QVERIFY(!nothing.ui->ButtonImport->isEnabled());
    QCOMPARE(nothing.ui->LabelCounts->text(), QStringLiteral("将导入 0 条, 跳过 1 条"));
}

void TestTransfer::spreadsheetOpensExport()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Skips when soffice is not on PATH.
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice, Debian libreoffice-calc-nogui) is not installed");

    // Fields a spreadsheet could take as formulas (starting with =, @, - or +), a negative amount,
    // an emoji, a line break, a comma and quotes.
    const QList<Entry> entries{
        {"=1+1", "餐饮", "2026/12/1", "支出", "-5", "第一行\r\n第二行"},
        {"大米", "@SUM(A1)", "2026/12/2", "收入", "12", "+3"},
        {"😀 表情", "-HYPERLINK(\"x\")", "2026/12/3", "支出", "8", "含,逗号和\"引号\""},
    };
    // The ledger holds these three entries instead of the household ones.
    fixture::Program program(entries);
    Files files;
    files.answer = program.folder.path(QStringLiteral("export.csv"));
    clickExport();
    const QByteArray exported = program.folder.readFile(QStringLiteral("export.csv"));
    QVERIFY(!exported.isEmpty());

    // Calc keeps line breaks inside a cell as LF.
    QList<QStringList> expected = csvRecords(exported);
    for (QStringList& record : expected)
        for (QString& field : record)
            field.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QTemporaryDir profile;
    QProcess calc;
    calc.setProcessChannelMode(QProcess::MergedChannels);
    // Calc reads the file as UTF-8, evaluates formulas as it does by default, and writes back
    // what each cell shows: a formula that ran would show its result.
    calc.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                         QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                         QStringLiteral("--outdir"), program.folder.path(QStringLiteral("calc")),
                         program.folder.path(QStringLiteral("export.csv"))});
    // Waits up to 240000 ms for Calc to finish. A timeout fails the test.
    QVERIFY(calc.waitForFinished(240000));
    const QByteArray shown = program.folder.readFile(QStringLiteral("calc/export.csv"));
    // On failure, Calc's merged output is printed.
    QVERIFY2(!shown.isEmpty(), calc.readAll().constData());
    // What Calc shows equals the exported fields, so no field was evaluated as a formula.
    QCOMPARE(csvRecords(shown), expected);
    // The export wrote "=1+1" with a leading apostrophe, and Calc shows that apostrophe as text.
    QCOMPARE(expected.at(1).at(1), QStringLiteral("'=1+1"));
}

// QTEST_MAIN makes a full QApplication, because these tests drive real widgets.
QTEST_MAIN(TestTransfer)
#include "test_transfer.moc"
