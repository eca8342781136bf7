// The import preview's categories as the family sees them: each row's 项目类别 and 依据 with the
// tooltip that explains it, the rows marked "待定" first and counted, skipped rows without a
// category, and "新建类别…", the one way the import adds to the family's list.
#include "fixture.h"

#include "billfiles.h"

#include "gui/importpreview.h"
#include "ui_importpreview.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "ui_UnitaddeditdelXMLB.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "UnitaddeditdelXMLB.h"

#include "platform/core/textfile.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using fixture::Entry;
using fixture::previewColumn;

namespace {

using namespace Qt::StringLiterals;

const QStringList kList{u"餐饮"_s, u"交通"_s, u"日用"_s, u"通讯"_s, u"娱乐"_s};

// "time,交易分类,counterparty,goods,amount,status" as Alipay writes a row.
QString alipayRow(const QString& fields, int order)
{
    const QStringList f = fields.split(u',');
    return QStringList{f.at(0), f.at(1), f.at(2), u"/"_s, f.at(3), u"支出"_s, f.at(4), u"余额"_s, f.at(5),
                       u"20260300"_s + QString::number(order) + u'\t', QString(), QString(), QString()}
        .join(u',');
}

// A March bill: a taxi (its own 交易分类 says transport), two rows from a workshop nothing is known
// of, the supermarket, a closed trade, the family's noodle shop, a coffee chain it has not met
// (the family files coffee as fun) and the phone bill.
QByteArray marchBill()
{
    const QStringList rows{
        u"2026-03-02 08:10:00,交通出行,滴滴出行,快车,23.50,交易成功"_s,
        u"2026-03-03 09:00:00,其他,某某工作室,手工皂,30.00,交易成功"_s,
        u"2026-03-04 10:00:00,日用百货,示例超市,纸巾,12.00,交易成功"_s,
        u"2026-03-05 11:00:00,其他,某某工作室,蜡烛,20.00,交易成功"_s,
        u"2026-03-06 12:00:00,餐饮美食,示例快餐,汉堡,30.00,交易关闭"_s,
        u"2026-03-07 12:30:00,餐饮美食,示例面馆,牛肉面,18.00,交易成功"_s,
        u"2026-03-08 08:00:00,其他,星巴克,美式,30.00,交易成功"_s,
        u"2026-03-09 20:00:00,其他,中国移动,话费,50.00,交易成功"_s,
    };
    QStringList lines;
    for (int i = 0; i < rows.size(); ++i)
        lines.append(alipayRow(rows[i], i + 1));
    return billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, false, lines));
}

// The family's expenses: the later of the two categories, 娱乐, is its default.
QList<Entry> familyHistory()
{
    return {{u"示例面馆 2026/2/1 12:00:00"_s, u"餐饮"_s, u"2026/2/1"_s, u"支出"_s, u"18"_s, u"牛肉面; 余额"_s},
            {u"瑞幸咖啡 2026/2/2 08:00:00"_s, u"娱乐"_s, u"2026/2/2"_s, u"支出"_s, u"15"_s, u"拿铁; 余额"_s}};
}

// Picks the bill on the tools page and hands its preview to `look`.
bool importBill(const QString& path, std::function<void(ImportPreview&)> look)
{
    QTabWidget* pages = Form1->ui->PageControl1;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Form1->ui->TabSheet3)).center());
    fixture::Files files(path);
    fixture::PreviewWatch watch(std::move(look));
    auto* button = Form1->ui->TabSheet3->findChild<QPushButton*>(u"ButtonImportCsv"_s);
    if (!button)
        qFatal("no button 导入文件 on the tools page");
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    return watch.shown;
}

int columnOf(const ImportPreview& preview, const QString& name)
{
    const QAbstractItemModel* model = preview.ui->TableRows->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    }
    return -1;
}

// Opens the category chooser of a row with a double click, as a user does.
QComboBox* openChooser(ImportPreview& preview, int row)
{
    QTableView* table = preview.ui->TableRows;
    const QModelIndex cell = table->model()->index(row, columnOf(preview, u"项目类别"_s));
    table->scrollTo(cell);
    const QPoint centre = table->visualRect(cell).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    return table->viewport()->findChild<QComboBox*>(u"ComboBoxCategory"_s);
}

// Picks "新建类别…" and answers the name window: types `name` and presses OK, or cancels when
// there is none. Returns the name window's label.
QString newCategory(QComboBox* chooser, const std::optional<QString>& name)
{
    QString label;
    bool asked = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        asked = true;
        label = dialog->labelText();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!name) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            return;
        }
        fixture::typeText(dialog->findChild<QLineEdit*>(), *name);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    answer.start();
    // The last item; End picks it and activates it, as in any closed list box.
    QTest::keyClick(chooser, Qt::Key_End);
    QElapsedTimer waited;
    waited.start();
    while (!asked && waited.elapsed() < 5000)
        QTest::qWait(10);
    fixture::require(asked, u"the name window never opened"_s);
    QCoreApplication::processEvents();
    return label;
}

QStringList categoryItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

QStringList listItems()
{
    QStringList items;
    for (int i = 0; i < Form4->ui->ListBoxXMLB->count(); ++i)
        items.append(Form4->ui->ListBoxXMLB->item(i)->text());
    return items;
}

} // namespace

class TestCategoryPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void showsCategoriesAndTheirBasis()
    {
        fixture::Program program(familyHistory());
        program.folder.writeFile(u"XMLB.txt"_s, platform::encodeTextLines(kList, platform::TextEncoding::Ansi));
        program.folder.writeFile(u"三月.csv"_s, marchBill());
        // Form4 read the list at start, before this test wrote it.
        Form4->FormCreate();

        const bool shown = importBill(program.folder.path(u"三月.csv"_s), [](ImportPreview& preview) {
            // The rows nothing was known of lead, marked; the others keep the bill's order.
            QCOMPARE(previewColumn(preview, u"项目名称"_s).mid(0, 3),
                     (QStringList{u"某某工作室 2026/3/3 09:00:00"_s, u"某某工作室 2026/3/5 11:00:00"_s,
                                  u"滴滴出行 2026/3/2 08:10:00"_s}));
            QCOMPARE(previewColumn(preview, u"项目类别"_s),
                     (QStringList{u"娱乐"_s, u"娱乐"_s, u"交通"_s, u"日用"_s, QString(), u"餐饮"_s, u"娱乐"_s, u"通讯"_s}));
            // Each 依据 names the evidence that decided and why.
            QCOMPARE(previewColumn(preview, u"依据"_s),
                     (QStringList{u"待定"_s, u"待定"_s, u"备注: 快车 → 交通"_s, u"备注: 纸巾 → 日用"_s, QString(),
                                  u"以往记录: 示例面馆 → 餐饮"_s, u"备注: 美式 → 娱乐"_s, u"备注: 话费 → 通讯"_s}));

            const QAbstractItemModel* model = preview.ui->TableRows->model();
            const int basis = columnOf(preview, u"依据"_s);
            const int category = columnOf(preview, u"项目类别"_s);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString word = model->index(row, basis).data().toString().section(u": "_s, 0, 0);
                const QString tip = model->index(row, basis).data(Qt::ToolTipRole).toString();
                // Each basis says what it means; a skipped row has neither.
                QVERIFY2(word.isEmpty() ? tip.isEmpty() : tip.startsWith(word + u": "_s) && tip.size() > word.size() + 8,
                         qPrintable(tip));
                QCOMPARE(model->index(row, category).data(Qt::ToolTipRole).toString(), tip);
                const bool marked = model->index(row, category).data(Qt::BackgroundRole).isValid();
                QCOMPARE(marked, word == u"待定");
            }
            QCOMPARE(model->index(0, basis).data(Qt::ToolTipRole).toString(),
                     u"待定: 没有可依据的记录或词语, 暂用了最常用的类别; 这些行排在最前, 请先核对"_s);
            const auto* note = preview.findChild<QLabel*>(u"LabelDefaultRows"_s);
            QVERIFY(note && note->isVisible());
            QCOMPARE(note->text(), u"待定 2 条: 没有依据, 暂按默认类别归类, 已排在最前并标出, 请先核对它们的项目类别。"_s);
            // A skipped row has no category to choose.
            QVERIFY(!openChooser(preview, 4));
        });
        QVERIFY(shown);
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    }

    // "新建类别…" writes the name to XMLB.txt as the category editor does, offers it in the
    // record editor, and files every row of the counterparty under it; the import writes them so.
    void newCategoryJoinsTheList()
    {
        fixture::Program program(familyHistory());
        const QByteArray listBytes = platform::encodeTextLines(kList, platform::TextEncoding::Utf8);
        program.folder.writeFile(u"XMLB.txt"_s, listBytes);
        program.folder.writeFile(u"三月.csv"_s, marchBill());
        Form4->FormCreate();
        const int before = program.folder.entries().size();

        const bool shown = importBill(program.folder.path(u"三月.csv"_s), [&](ImportPreview& preview) {
            // Cancelled: nothing changes.
            QComboBox* chooser = openChooser(preview, 0);
            QVERIFY(chooser);
            QCOMPARE(categoryItems(chooser), kList + QStringList{u"新建类别…"_s});
            QCOMPARE(newCategory(chooser, std::nullopt), u"类别名称:"_s);
            QCOMPARE(program.folder.readFile(u"XMLB.txt"_s), listBytes);
            QCOMPARE(previewColumn(preview, u"项目类别"_s).mid(0, 2), QStringList(2, u"娱乐"_s));

            newCategory(openChooser(preview, 0), u"手工"_s);
            // The counterparty's other row follows the correction at once, and the note says so.
            QCOMPARE(previewColumn(preview, u"项目类别"_s).mid(0, 2), QStringList(2, u"手工"_s));
            QCOMPARE(previewColumn(preview, u"依据"_s).mid(0, 3),
                     (QStringList{u"手动选择"_s, u"跟随: 某某工作室 → 手工"_s, u"备注: 快车 → 交通"_s}));
            const auto* note = preview.findChild<QLabel*>(u"LabelDefaultRows"_s);
            QCOMPARE(note->text(), u"已改为 手工, 另有 1 行随之改了 (同一交易对方或相同词语)。"_s);
            QVERIFY(note->isVisible());
            // Written in the file's own encoding, and offered everywhere the list is.
            QCOMPARE(program.folder.readFile(u"XMLB.txt"_s),
                     platform::encodeTextLines(kList + QStringList{u"手工"_s}, platform::TextEncoding::Utf8));
            QCOMPARE(listItems(), kList + QStringList{u"手工"_s});
            QCOMPARE(categoryItems(Form2->ui->ComboBoxxiangmuleibie), kList + QStringList{u"手工"_s});
            chooser = openChooser(preview, 3);
            QCOMPARE(categoryItems(chooser), (kList + QStringList{u"手工"_s, u"新建类别…"_s}));

            // A name already in the list is chosen, not added again.
            newCategory(chooser, u"餐饮"_s);
            QCOMPARE(previewColumn(preview, u"项目类别"_s).at(3), u"餐饮"_s);
            QCOMPARE(listItems(), kList + QStringList{u"手工"_s});
            QTest::mouseClick(preview.ui->ButtonImport, Qt::LeftButton);
        });
        QVERIFY(shown);
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        QStringList filed;
        for (const QStringList& entry : program.folder.entries().mid(before))
            filed.append(entry.at(0).section(u' ', 0, 0) + u'|' + entry.at(1));
        QCOMPARE(filed, (QStringList{u"滴滴出行|交通"_s, u"某某工作室|手工"_s, u"示例超市|餐饮"_s, u"某某工作室|手工"_s,
                                     u"示例面馆|餐饮"_s, u"星巴克|娱乐"_s, u"中国移动|通讯"_s}));
    }

    // "这个类别是…" in the category editor: offered for a category nothing ties, the answer kept
    // beside the ledger, and the next import files the concept's rows under it.
    void editorTiesACategory()
    {
        fixture::Program program;
        const QStringList list{u"餐饮"_s, u"阿福"_s};
        program.folder.writeFile(u"XMLB.txt"_s, platform::encodeTextLines(list, platform::TextEncoding::Ansi));
        program.folder.writeFile(u"三月.csv"_s,
                                 billfiles::gbk(billfiles::alipayLines(billfiles::kAlipay2025, false,
                                                                       {alipayRow(u"2026-03-02 08:10:00,其他,示例小店,狗粮,23.50,交易成功"_s, 1)})));
        Form4->FormCreate();
        Form4->show();
        auto* button = Form4->findChild<QPushButton*>(u"ButtonCategoryConcept"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"这个类别是…"_s);
        QListWidget* categories = Form4->ui->ListBoxXMLB;
        const auto select = [&](int row) {
            QTest::mouseClick(categories->viewport(), Qt::LeftButton, {},
                              categories->visualItemRect(categories->item(row)).center());
        };
        select(0);
        QVERIFY(!button->isEnabled()); // 餐饮 is known by its name
        select(1);
        QVERIFY(button->isEnabled());

        QString label;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            label = dialog->labelText();
            auto* box = dialog->findChild<QComboBox*>();
            box->setCurrentIndex(box->findText(u"宠物"_s));
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        answer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(label, u"\"阿福\" 这个类别是:"_s);
        QCOMPARE(program.folder.readFile(u"类别概念.txt"_s), QByteArray("阿福=宠物\n"));
        // Asked once: the category is tied now.
        QVERIFY(!button->isEnabled());
        Form4->hide();

        const bool shown = importBill(program.folder.path(u"三月.csv"_s), [](ImportPreview& preview) {
            QCOMPARE(previewColumn(preview, u"项目类别"_s), QStringList{u"阿福"_s});
            QCOMPARE(previewColumn(preview, u"依据"_s), QStringList{u"备注: 狗粮 → 阿福"_s});
        });
        QVERIFY(shown);
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
    }

    // A list that cannot be written: the error is shown, and neither the list, the file nor the
    // rows take the new category.
    void failedWriteAddsNothing()
    {
        fixture::Program program(familyHistory());
        program.folder.writeFile(u"XMLB.txt"_s, platform::encodeTextLines(kList, platform::TextEncoding::Ansi));
        program.folder.writeFile(u"三月.csv"_s, marchBill());
        Form4->FormCreate();

        const bool shown = importBill(program.folder.path(u"三月.csv"_s), [&](ImportPreview& preview) {
            // Whoever the user is, a folder cannot be replaced by the list.
            QVERIFY(QFile::remove(program.folder.path(u"XMLB.txt"_s)));
            QVERIFY(QDir(program.folder.path()).mkdir(u"XMLB.txt"_s));
            newCategory(openChooser(preview, 0), u"手工"_s);
            QCOMPARE(program.boxes.shown().size(), 1);
            QCOMPARE(program.boxes.shown().front().icon, QMessageBox::Critical);
            QVERIFY2(program.boxes.shown().front().text.startsWith(u"Cannot create file"_s),
                     qPrintable(program.boxes.shown().front().text));
            QCOMPARE(previewColumn(preview, u"项目类别"_s).mid(0, 2), QStringList(2, u"娱乐"_s));
            QCOMPARE(previewColumn(preview, u"依据"_s).mid(0, 2), QStringList(2, u"待定"_s));
            QCOMPARE(listItems(), kList);
            QCOMPARE(categoryItems(Form2->ui->ComboBoxxiangmuleibie), kList);
        });
        QVERIFY(shown);
    }
};

QTEST_MAIN(TestCategoryPreview)
#include "test_categorypreview.moc"
