// The files of today through the windows, as a user takes them: "导入文件" on the tools page with
// the services' password ZIPs (the real "解压密码" window typed into), several files at once, files
// dropped on the main window, and the preview's 项目类别 column chosen again by counterparty.
// Every file here is made up by the test.
#include "fixture.h"

#include "billfiles.h"
#include "filemaker.h"

#include "gui/importpreview.h"
#include "gui/zippassword.h"
#include "ui_importpreview.h"
#include "ui_Unit1.h"
#include "ui_zippassword.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "platform/core/textfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>

using fixture::Entry;
using fixture::Files;
using fixture::previewColumn;
using filemaker::Encryption;
using namespace billfiles;

Q_DECLARE_METATYPE(Encryption)

namespace {

using namespace Qt::StringLiterals;

// What the password window showed when it was first seen, and after each answer.
struct PasswordWindowSeen {
    QString title;
    QString file;
    QString hint;
    QStringList buttons;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // For each time the window asked: whether it said "密码不正确", and every text it showed.
    QList<bool> saidWrong;
    QStringList texts;
};

// Answers the modal windows of one import as a user does, whichever comes: types each answer
// into the password window and presses "确定" (or "取消" for an answer of nothing), and hands the
// preview to `look`. A window left open when the answers run out is cancelled.
class ModalAnswers {
public:
    QList<std::optional<QString>> passwords;
    std::function<void(ImportPreview&)> look;
    PasswordWindowSeen password;
    int passwordAsked = 0;
    bool previewShown = false;
    // For the password window and the preview, as each was first seen: whether it stays on top,
    // and the window it belongs to.
    struct Standing {
        bool onTop = false;
        QWindow* above = nullptr;
    };
    std::optional<Standing> passwordStanding;
    std::optional<Standing> previewStanding;

    ModalAnswers()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
    }

private:
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* window = qobject_cast<ZipPassword*>(modal))
            answer(*window);
        else if (auto* preview = qobject_cast<ImportPreview*>(modal))
            handle(*preview);
    }

    static Standing standingOf(const QWidget& window)
    {
        return {window.windowFlags().testFlag(Qt::WindowStaysOnTopHint),
                window.windowHandle() ? window.windowHandle()->transientParent() : nullptr};
    }

    void answer(ZipPassword& window)
    {
        if (passwordAsked++ == 0) {
            passwordStanding = standingOf(window);
            password.title = window.windowTitle();
            password.file = window.ui->LabelFile->text();
            password.hint = window.ui->LabelHint->text();
            password.buttons = QStringList{window.ui->ButtonOk->text(), window.ui->ButtonCancel->text()};
            password.echo = window.ui->EditPassword->echoMode();
        }
        password.saidWrong.append(window.ui->LabelWrong->isVisible()
                                  && window.ui->LabelWrong->text() == u"密码不正确"_s);
        for (const QLabel* label : window.findChildren<QLabel*>())
            password.texts.append(label->text());
        password.texts.append(window.ui->EditPassword->text());
        if (passwords.isEmpty() || !passwords.front()) {
            if (!passwords.isEmpty())
                passwords.removeFirst();
            QTest::mouseClick(window.ui->ButtonCancel, Qt::LeftButton);
            return;
        }
        fixture::typeText(window.ui->EditPassword, *passwords.takeFirst());
        QTest::mouseClick(window.ui->ButtonOk, Qt::LeftButton);
    }

    void handle(ImportPreview& preview)
    {
        if (previewShown)
            return;
        previewShown = true;
        previewStanding = standingOf(preview);
        m_timer.stop();
        if (look)
            look(preview);
        if (preview.isVisible())
            preview.reject();
    }

    QTimer m_timer;
};

QPushButton* importButton()
{
    auto* button = Form1->ui->TabSheet3->findChild<QPushButton*>(u"ButtonImportCsv"_s);
    fixture::require(button, QStringLiteral("no button 导入文件 on the tools page"));
    return button;
}

void showToolsPage()
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
}

int previewColumnIndex(const ImportPreview& preview, const QString& name)
{
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    }
    return -1;
}

void clickImport(ImportPreview& preview)
{
    QVERIFY(preview.ui->ButtonImport->isEnabled());
    QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
}

QStringList folderFiles(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList names(const QList<QStringList>& entries)
{
    QStringList names;
    for (const QStringList& entry : entries)
        names.append(entry.first());
    return names;
}

// The WeChat Pay workbook of March 2026 in its ZipCrypto ZIP, and the Alipay bill in its AES ZIP.
QByteArray wechatZip()
{
    return filemaker::zip({{kWechatXlsx, wechatWorkbook(wechatMarch(true), true), {}, 0}}, Encryption::ZipCrypto,
                          kPassword);
}

QByteArray alipayZip()
{
    return filemaker::zip({{kAlipayCsv, gbk(alipayLines(kAlipay2025, false)), {}, 0}}, Encryption::Aes256, kPassword);
}

// The household's ledger has none of these counterparties: the kind's defaults of the list
// (家庭支出; 工资收入, the later of the two incomes used once each).
QList<QStringList> wechatEntries()
{
    return {{u"示例面馆 2026/3/2 12:30:45"_s, u"家庭支出"_s, u"2026/3/2"_s, u"支出"_s, u"28"_s,
             u"牛肉面; 零钱; 4200000001; 交易类型: 商户消费; 原金额 28.16"_s},
            {u"李四 2026/3/5 08:15:00"_s, u"工资收入"_s, u"2026/3/5"_s, u"收入"_s, u"1235"_s,
             u"零钱; 1000050002; 交易类型: 微信红包; 原金额 1234.50"_s},
            {u"停车费 2026/3/31 23:59:59"_s, u"家庭支出"_s, u"2026/3/31"_s, u"支出"_s, u"8"_s,
             u"停车费; 零钱; 4200000003; 交易类型: 扫二维码付款"_s}};
}

QList<QStringList> alipayEntries()
{
    return {{u"示例面馆 2026/3/2 18:05:10"_s, u"家庭支出"_s, u"2026/3/2"_s, u"支出"_s, u"13"_s,
             u"牛肉面; 花呗; 2026030222001; 账单分类: 餐饮美食; 原金额 12.50"_s},
            {u"示例超市 2026/3/5 09:00:00"_s, u"家庭支出"_s, u"2026/3/5"_s, u"支出"_s, u"1234"_s,
             u"纸巾,抽纸; 余额; 2026030522002; 账单分类: 日用百货"_s},
            {u"张三 2026/3/10 08:00:00"_s, u"工资收入"_s, u"2026/3/10"_s, u"收入"_s, u"100"_s,
             u"转账; 余额; 2026031022003; 账单分类: 转账红包"_s}};
}

// A drag of these local files onto the main window, and whether the window took it.
bool dropOnMainWindow(const QStringList& paths, const QString& text = {})
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    const QPoint at = Form1->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Form1, &drop);
    return drop.isAccepted();
}

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void passwordZip_data();
    void passwordZip();
    void cancelOrRefusalImportsNothing_data();
    void cancelOrRefusalImportsNothing();
    void severalFilesOnePreview();
    void droppedFiles();
    void windowsStandAboveTheEditor();
    void categoriesOfTheFamily();
};

void TestImportWindow::passwordZip_data()
{
    QTest::addColumn<QString>("zipName");
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<QStringList>>("entries");
    QTest::newRow("WeChat Pay: a workbook, ZipCrypto") << kWechatZip << wechatZip() << u"微信支付账单"_s << wechatEntries();
    QTest::newRow("Alipay: a CSV, AES-256") << kAlipayZip << alipayZip() << u"支付宝账单"_s << alipayEntries();
}

// A wrong password is said so in the same window, which asks again; the right one opens the
// preview; nothing is unpacked beside the ZIP and the password shows nowhere.
void TestImportWindow::passwordZip()
{
    QFETCH(QString, zipName);
    QFETCH(QByteArray, zip);
    QFETCH(QString, title);
    QFETCH(QList<QStringList>, entries);
    fixture::Program program;
    program.folder.writeFile(zipName, zip);
    const QStringList filesBefore = folderFiles(program.folder.path());
    const QList<QStringList> before = program.folder.entries();
    showToolsPage();

    Files files(program.folder.path(zipName));
    ModalAnswers answers;
    answers.passwords = {u"000000"_s, u"1234567"_s, QString::fromLatin1(kPassword)};
    answers.look = [&](ImportPreview& preview) {
        QCOMPARE(preview.windowTitle(), u"导入预览 - "_s + title);
        QCOMPARE(previewColumn(preview, u"结果"_s), QStringList(3, u"导入"_s));
        QCOMPARE(previewColumn(preview, u"依据"_s), QStringList(3, u"待定"_s));
        clickImport(preview);
    };
    QTest::mouseClick(importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    QCOMPARE(answers.passwordAsked, 3);
    QCOMPARE(answers.password.title, u"解压密码"_s);
    QCOMPARE(answers.password.file, u"压缩包 “"_s + zipName + u"” 中的文件已加密。"_s);
    QVERIFY(answers.password.hint.contains(u"支付宝或微信支付发来的 6 位数字解压密码"_s));
    QCOMPARE(answers.password.buttons, (QStringList{u"确定"_s, u"取消"_s}));
    QCOMPARE(answers.password.echo, QLineEdit::Password);
    QCOMPARE(answers.password.saidWrong, (QList<bool>{false, true, true}));
    for (const QString& text : answers.password.texts) {
        for (const QString& typed : {u"000000"_s, u"1234567"_s, QString::fromLatin1(kPassword)})
            QVERIFY2(!text.contains(typed), qPrintable(text));
    }
    QVERIFY(answers.previewShown);
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QCOMPARE(program.folder.entries(), before + entries);
    QCOMPARE(Form1->panelText(4), u"已导入 3 条记录"_s);
    QCOMPARE(folderFiles(program.folder.path()), filesBefore);
}

void TestImportWindow::cancelOrRefusalImportsNothing_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<QList<std::optional<QString>>>("passwords");
    QTest::addColumn<QString>("message");
    // Panel 4 afterwards; empty: as the earlier import left it.
    QTest::addColumn<QString>("panel");
    QTest::newRow("取消 at once") << alipayZip() << QList<std::optional<QString>>{std::nullopt} << QString()
                                << u"已取消导入"_s;
    QTest::newRow("取消 after a wrong password")
        << wechatZip() << QList<std::optional<QString>>{u"000000"_s, std::nullopt} << QString() << u"已取消导入"_s;
    QTest::newRow("no readable entry") << filemaker::zip({{u"说明.pdf"_s, "%PDF", {}, 0}})
                                       << QList<std::optional<QString>>{}
                                       << u"不能导入: “bill.zip”: 压缩包中没有可以导入的文件 (.csv、.xlsx、.txt)"_s
                                       << QString();
    QTest::newRow("damaged") << alipayZip().left(200) << QList<std::optional<QString>>{}
                             << u"不能导入: “bill.zip”: 不是完整的 ZIP 压缩包."_s << QString();
}

void TestImportWindow::cancelOrRefusalImportsNothing()
{
    QFETCH(QByteArray, zip);
    QFETCH(QList<std::optional<QString>>, passwords);
    QFETCH(QString, message);
    QFETCH(QString, panel);
    fixture::Program program;
    program.folder.writeFile(u"bill.zip"_s, zip);
    const QStringList filesBefore = folderFiles(program.folder.path());
    const QList<QStringList> before = program.folder.entries();
    // What an earlier import of the day left in panel 4.
    Form1->setPanelText(4, u"已导入 17 条记录"_s);
    showToolsPage();

    Files files(program.folder.path(u"bill.zip"_s));
    ModalAnswers answers;
    answers.passwords = passwords;
    QTest::mouseClick(importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(answers.passwordAsked, int(passwords.size()));
    QVERIFY(!answers.previewShown);
    QCOMPARE(program.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(program.folder.entries(), before);
    QCOMPARE(Form1->panelText(4), panel.isEmpty() ? u"已导入 17 条记录"_s : panel);
    QCOMPARE(folderFiles(program.folder.path()), filesBefore);
}

// Several files chosen at once: one preview, one write; a bill chosen twice (as its CSV and in its
// ZIP) is skipped the second time.
void TestImportWindow::severalFilesOnePreview()
{
    fixture::Program program;
    program.folder.writeFile(kAlipayCsv, gbk(alipayLines(kAlipay2025, false)));
    program.folder.writeFile(kWechatZip, wechatZip());
    program.folder.writeFile(kAlipayZip, alipayZip());
    const QList<QStringList> before = program.folder.entries();
    showToolsPage();

    Files files;
    files.answers = {program.folder.path(kAlipayCsv), program.folder.path(kWechatZip), program.folder.path(kAlipayZip)};
    ModalAnswers answers;
    // One question for each encrypted ZIP.
    answers.passwords = {QString::fromLatin1(kPassword), QString::fromLatin1(kPassword)};
    answers.look = [&](ImportPreview& preview) {
        QCOMPARE(preview.windowTitle(), u"导入预览 - 支付宝账单、微信支付账单"_s);
        QCOMPARE(previewColumn(preview, u"结果"_s),
                 QStringList(6, u"导入"_s) + QStringList(3, u"跳过: 已存在相同的项目名称"_s));
        QVERIFY(preview.ui->LabelSummary->text().startsWith(u"账单自述: "_s + kAlipayCsv + u": 共 3 笔记录, "_s));
        QCOMPARE(preview.ui->LabelCounts->text(), u"将导入 6 条, 支出 1283 元, 收入 1335 元, 跳过 3 条"_s);
        clickImport(preview);
    };
    QTest::mouseClick(importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(answers.passwordAsked, 2);
    QVERIFY(answers.previewShown);
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QCOMPARE(program.folder.entries(), before + alipayEntries() + wechatEntries());
    QCOMPARE(Form1->panelText(4), u"已导入 6 条记录"_s);
}

// Files dropped on the main window import as if chosen; a drag of text is not taken.
void TestImportWindow::droppedFiles()
{
    fixture::Program program;
    program.folder.writeFile(kWechatXlsx, wechatWorkbook(wechatMarch(false), false));
    program.folder.writeFile(kAlipayCsv, gbk(alipayLines(kAlipay2025, false)));
    const QList<QStringList> before = program.folder.entries();

    QVERIFY(!dropOnMainWindow({}, u"示例面馆"_s));
    {
        ModalAnswers answers;
        answers.look = [](ImportPreview& preview) { QTest::mouseClick(preview.ui->ButtonCancel, Qt::LeftButton); };
        QVERIFY(dropOnMainWindow({program.folder.path(kWechatXlsx)}));
        QTRY_VERIFY(answers.previewShown);
    }
    QCOMPARE(program.folder.entries(), before);

    ModalAnswers answers;
    answers.look = [&](ImportPreview& preview) {
        QCOMPARE(preview.windowTitle(), u"导入预览 - 微信支付账单、支付宝账单"_s);
        clickImport(preview);
    };
    QVERIFY(dropOnMainWindow({program.folder.path(kWechatXlsx), program.folder.path(kAlipayCsv)}));
    QTRY_VERIFY(answers.previewShown);
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QCOMPARE(program.folder.entries(), before + wechatEntries() + alipayEntries());
    QCOMPARE(Form1->panelText(4), u"已导入 6 条记录"_s);
}

// Opened while the record editor stays on top of the main window, the password window and the
// preview stand above it, or the program would seem frozen behind it.
void TestImportWindow::windowsStandAboveTheEditor()
{
    fixture::Program program;
    program.folder.writeFile(kAlipayZip, alipayZip());
    showToolsPage();
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(Form2));

    Files files(program.folder.path(kAlipayZip));
    ModalAnswers answers;
    answers.passwords = {QString::fromLatin1(kPassword)};
    QTest::mouseClick(importButton(), Qt::LeftButton);
    QVERIFY(answers.previewShown);
    for (const auto& standing : {answers.passwordStanding, answers.previewStanding}) {
        QVERIFY(standing);
        QVERIFY(standing->onTop);
        QCOMPARE(standing->above, Form2->windowHandle());
    }
}

// The family's list governs: the past decides, then the bill's own category, then the kind's
// default; the user's choice goes to every row of the counterparty; the list itself is not
// touched; the next import learns from what was imported.
void TestImportWindow::categoriesOfTheFamily()
{
    QList<Entry> household = fixture::householdEntries();
    household.append({u"示例面馆 2025/12/1 12:00:00"_s, u"餐饮"_s, u"2025/12/1"_s, u"支出"_s, u"30"_s, {}});
    fixture::Program program(household);
    const QStringList list{u"家庭支出"_s, u"店铺收入"_s, u"工资收入"_s, u"餐饮"_s, u"转账红包"_s, u"交通"_s};
    const QByteArray listBytes = platform::encodeTextLines(list, platform::TextEncoding::Ansi);
    program.folder.writeFile(u"XMLB.txt"_s, listBytes);
    const QStringList march{
        u"2026-03-02 12:30:45,餐饮美食,示例面馆,/,牛肉面,支出,12.50,花呗,交易成功,2026030222001\t,,,"_s,
        u"2026-03-05 09:00:00,日用百货,示例超市,/,纸巾,支出,20.00,余额,交易成功,2026030522002\t,,,"_s,
        u"2026-03-06 09:00:00,日用百货,示例超市,/,牙膏,支出,15.00,余额,交易成功,2026030622003\t,,,"_s,
        u"2026-03-10 08:00:00,转账红包,张三,/,转账,收入,100.00,余额,交易成功,2026031022004\t,,,"_s,
    };
    program.folder.writeFile(u"三月.csv"_s, gbk(alipayLines(kAlipay2025, false, march)));
    const QList<QStringList> before = program.folder.entries();
    showToolsPage();

    {
        Files files(program.folder.path(u"三月.csv"_s));
        ModalAnswers answers;
        answers.look = [&](ImportPreview& preview) {
            // The rows marked "待定" come first, for the family to check.
            QCOMPARE(previewColumn(preview, u"项目类别"_s), (QStringList{u"家庭支出"_s, u"家庭支出"_s, u"餐饮"_s, u"转账红包"_s}));
            QCOMPARE(previewColumn(preview, u"依据"_s), (QStringList{u"待定"_s, u"待定"_s, u"以往记录: 示例面馆 → 餐饮"_s,
                                                                 u"账单分类: 转账红包 → 转账红包"_s}));

            // The user opens the second row's category and picks 交通 from the family's list.
            QTableView* table = preview.ui->TableRows;
            const QModelIndex cell = table->model()->index(1, previewColumnIndex(preview, u"项目类别"_s));
            table->scrollTo(cell);
            const QPoint centre = table->visualRect(cell).center();
            // A double click is a press and a release, then a second press that Qt reports as one.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
            auto* box = table->viewport()->findChild<QComboBox*>(u"ComboBoxCategory"_s);
            QVERIFY(box);
            QStringList offered;
            for (int i = 0; i < box->count(); ++i)
                offered.append(box->itemText(i));
            QCOMPARE(offered, list + QStringList{u"新建类别…"_s});
            QCOMPARE(box->currentText(), u"家庭支出"_s);
            // Typing the first character picks the item, as in any list box.
            fixture::typeText(box, u"交"_s);
            QCOMPARE(previewColumn(preview, u"项目类别"_s), (QStringList{u"交通"_s, u"交通"_s, u"餐饮"_s, u"转账红包"_s}));
            QCOMPARE(previewColumn(preview, u"依据"_s), (QStringList{u"跟随: 示例超市 → 交通"_s, u"手动选择"_s,
                                                                 u"以往记录: 示例面馆 → 餐饮"_s, u"账单分类: 转账红包 → 转账红包"_s}));
            clickImport(preview);
        };
        QTest::mouseClick(importButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(answers.previewShown);
    }
    QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    QList<QStringList> added = program.folder.entries().mid(before.size());
    QStringList categories;
    for (const QStringList& entry : added)
        categories.append(entry.at(1));
    QCOMPARE(categories, (QStringList{u"餐饮"_s, u"交通"_s, u"交通"_s, u"转账红包"_s}));
    QCOMPARE(added.at(1).at(5), u"纸巾; 余额; 2026030522002; 账单分类: 日用百货"_s);
    QCOMPARE(program.folder.readFile(u"XMLB.txt"_s), listBytes);

    // April: 示例超市 is now filed where the family put it in March.
    program.folder.writeFile(u"四月.csv"_s,
                             gbk(alipayLines(kAlipay2025, false,
                                             {u"2026-04-02 10:00:00,日用百货,示例超市,/,纸巾,支出,9.00,余额,交易成功,2026040222001\t,,,"_s})));
    Files files(program.folder.path(u"四月.csv"_s));
    ModalAnswers answers;
    answers.look = [](ImportPreview& preview) {
        QCOMPARE(previewColumn(preview, u"项目类别"_s), QStringList{u"交通"_s});
        QCOMPARE(previewColumn(preview, u"依据"_s), QStringList{u"以往记录: 示例超市 → 交通"_s});
    };
    QTest::mouseClick(importButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(answers.previewShown);
    QCOMPARE(names(program.folder.entries().mid(before.size())),
             (QStringList{u"示例面馆 2026/3/2 12:30:45"_s, u"示例超市 2026/3/5 09:00:00"_s, u"示例超市 2026/3/6 09:00:00"_s,
                          u"张三 2026/3/10 08:00:00"_s}));
}

QTEST_MAIN(TestImportWindow)
#include "test_importwindow.moc"
