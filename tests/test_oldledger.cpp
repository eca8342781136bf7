// A ledger from before members, opened read-only: by a newer program's version number, or as a
// file this user may not write. Every view of the program is used on it, as a family would look
// through an old ledger: none fails, and the file stays byte for byte.
#include "fixture.h"

#include "gui/reportpage.h"
#include "ui_reportpage.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "windowset.h"

#include "ledger/ledgerschema.h"
#include "platform/core/sqlite.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTest>

#include <unistd.h>

namespace {

// A ledger as version 1 wrote it: the design's seven columns, a 回收站 and a recurring rule, no 成员
// anywhere and no table `member`.
void writeVersion1Ledger(const fixture::ProgramFolder& folder, int version)
{
    platform::Database db;
    db.createNew(folder.ledgerPath());
    db.execScript(QStringLiteral(
        "CREATE TABLE data (\"编号\" INTEGER PRIMARY KEY AUTOINCREMENT, \"项目名称\" TEXT, \"项目类别\" TEXT, "
        "\"时间日期\" TEXT, \"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT);"
        "CREATE TABLE deleted (\"编号\" INTEGER NOT NULL, \"项目名称\" TEXT, \"项目类别\" TEXT, \"时间日期\" TEXT, "
        "\"支出或收入\" TEXT, \"金额\" TEXT, \"项目备注\" TEXT, \"删除时间\" TEXT NOT NULL);"
        "CREATE TABLE recurring (\"编号\" INTEGER PRIMARY KEY, \"项目名称\" TEXT NOT NULL, \"项目类别\" TEXT NOT NULL, "
        "\"支出或收入\" TEXT NOT NULL, \"金额\" TEXT NOT NULL, \"项目备注\" TEXT NOT NULL DEFAULT '', "
        "\"周期\" TEXT NOT NULL, \"日\" INTEGER NOT NULL, \"月\" INTEGER, \"起始\" TEXT NOT NULL, \"截止\" TEXT, "
        "\"已记到\" TEXT);"
        "INSERT INTO data VALUES (1, '午饭', '餐饮', '2026/12/1', '支出', '30', '');"
        "INSERT INTO data VALUES (2, '工资', '工资收入', '2026/12/5', '收入', '5000', '');"
        "INSERT INTO data VALUES (3, '房租', '住房', '2026/11/1', '支出', '2000', '');"
        "INSERT INTO deleted VALUES (4, '旧账', '餐饮', '2026/11/1', '支出', '8', '', '2026-12-01 10:00:00');"
        "INSERT INTO recurring VALUES (1, '房租', '住房', '支出', '2000', '', '每月', 1, NULL, '2026-01-01', NULL, "
        "'2026-12-01');"
        "PRAGMA user_version = ")
                  + QString::number(version) + u';');
}

// The table's headers, then each row's texts.
QList<QStringList> cells(const QTableWidget& table)
{
    QList<QStringList> rows{{}};
    for (int c = 0; c < table.columnCount(); ++c)
        rows.front().append(table.horizontalHeaderItem(c) ? table.horizontalHeaderItem(c)->text() : QString());
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columnCount(); ++c)
            row.append(table.item(r, c) ? table.item(r, c)->text() : QString());
        rows.append(row);
    }
    return rows;
}

QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

class TestOldLedger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void everyViewWorks_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("readOnlyFile");
        QTest::addColumn<QStringList>("startBoxes");
        QTest::newRow("newer version") << 7 << false
                                       << QStringList{QStringLiteral("数据库版本 7 比本程序新 (本程序为版本 %1), 账本只能查看, 不会写入任何内容.")
                                                                      .arg(ledgerschema::kVersion)};
        QTest::newRow("version 1, a file not to be written") << 1 << true << QStringList();
    }
    void everyViewWorks()
    {
        QFETCH(int, version);
        QFETCH(bool, readOnlyFile);
        QFETCH(QStringList, startBoxes);
        if (readOnlyFile && geteuid() == 0)
            QSKIP("root writes to any file: a ledger the user may not write cannot be made");
        fixture::ProgramFolder folder;
        writeVersion1Ledger(folder, version);
        if (readOnlyFile)
            QVERIFY(QFile::setPermissions(folder.ledgerPath(), QFile::ReadOwner));
        const QByteArray before = folder.readFile(QStringLiteral("data.mdb"));
        fixture::Boxes boxes;
        const WindowSet windows;
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(boxes.texts(), startBoxes);
        boxes.clear();

        // The grid, the totals, a search and the editor's edit tab on a row.
        QCOMPARE(fixture::panelTexts().mid(1),
                 (QStringList{"共 3 个记录", "支出金额共:2030元", "收入金额共:5000元", "收入-支出=2970元"}));
        QCOMPARE(Form1->ui->DBGrid1->model()->columnCount(), 7);
        fixture::doubleClickGridRow(0);
        QVERIFY(Form2->isVisible());
        QCOMPARE(Form2->ui->DBEdit_xiangmuedit->text(), QStringLiteral("午饭"));
        QCOMPARE(Form2->DBComboBoxMember->currentText(), QString());
        QVERIFY(Form2->close());
        Form1->ui->ComboBoxsearch->setEditText(QStringLiteral("房租"));
        QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
        QCOMPARE(Form1->panelText(1), QStringLiteral("共找到1 个记录"));

        // Every report, for the whole family and for entries of no member: every entry has none, so
        // both show the same figures, and the comparison of members shows that one column.
        fixture::showPage(Form1->reportPage);
        ReportPage& page = *Form1->reportPage;
        auto* members = fixture::child<QComboBox>(&page, QStringLiteral("memberBox"));
        QCOMPARE(items(members), (QStringList{"全部", "(未指定)"}));
        page.ui->yearBox->setCurrentIndex(page.ui->yearBox->findText(QStringLiteral("2026")));
        for (int view = 0; view < page.ui->viewBox->count(); ++view) {
            page.ui->viewBox->setCurrentIndex(view);
            members->setCurrentIndex(0);
            const QList<QStringList> family = cells(*page.ui->figuresTable);
            members->setCurrentIndex(1);
            const QString name = page.ui->viewBox->currentText();
            QVERIFY2(family.size() > 1, qPrintable(name));
            QCOMPARE(cells(*page.ui->figuresTable), family);
            if (name == QStringLiteral("成员对比"))
                QCOMPARE(family.front(), (QStringList{"月份", "(未指定)"}));
        }

        // The tools page's lists of the old tables.
        QWidget* trash = fixture::showToolsTab(QStringLiteral("回收站"));
        const QAbstractItemModel* deleted = fixture::child<QAbstractItemView>(trash, QStringLiteral("trashTable"))->model();
        QCOMPARE(deleted->rowCount(), 1);
        QCOMPARE(deleted->headerData(deleted->columnCount() - 1, Qt::Horizontal).toString(), QStringLiteral("成员"));
        QCOMPARE(deleted->index(0, deleted->columnCount() - 1).data().toString(), QStringLiteral("(未指定)"));
        QWidget* rules = fixture::showToolsTab(QStringLiteral("定期收支"));
        QCOMPARE(fixture::child<QAbstractItemView>(rules, QStringLiteral("recurringTable"))->model()->rowCount(), 1);
        QWidget* family = fixture::showToolsTab(QStringLiteral("家庭成员"));
        QCOMPARE(fixture::child<QTableWidget>(family, QStringLiteral("TableMembers"))->rowCount(), 0);

        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(folder.readFile(QStringLiteral("data.mdb")), before);
    }
};

QTEST_MAIN(TestOldLedger)
#include "test_oldledger.moc"
