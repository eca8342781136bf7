// Pictures for the user's guide: opens the program offscreen in a temporary program folder with a
// small family's ledger, goes through its pages as a user does, and writes each window as a PNG.
//   kestrilan_docshots <folder>      (scripts/screenshots.sh builds it and writes into docs/)
#include "fixture.h"

#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "gui/reportpage.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

// A month and a half of a family's entries, enough for the totals, the grid and the reports.
QList<Entry> familyEntries()
{
    const auto e = [](const char* name, const char* category, const char* date, const char* kind,
                      const char* amount, const char* remark, const char* member) {
        return Entry{QString::fromUtf8(name), QString::fromUtf8(category), QString::fromUtf8(date),
                     QString::fromUtf8(kind), QString::fromUtf8(amount), QString::fromUtf8(remark),
                     QString::fromUtf8(member)};
    };
    return {
        e("工资 11月", "工资", "2026/11/5", "收入", "8600", "", "爸爸"),
        e("房租 2026/11/1", "房租", "2026/11/1", "支出", "2800", "每月1日", "爸爸"),
        e("超市 大米和油", "日用", "2026/11/8", "支出", "186", "", "妈妈"),
        e("滴滴出行 2026/11/12 08:41:10", "交通", "2026/11/12", "支出", "34", "支付宝账单", "妈妈"),
        e("电费", "水电燃气", "2026/11/20", "支出", "215", "十一月", "爸爸"),
        e("兴趣班学费", "教育", "2026/11/22", "支出", "1200", "小明 围棋", "妈妈"),
        e("工资 12月", "工资", "2026/12/5", "收入", "8600", "", "爸爸"),
        e("房租 2026/12/1", "房租", "2026/12/1", "支出", "2800", "每月1日", "爸爸"),
        e("菜市场", "餐饮", "2026/12/6", "支出", "68", "", "妈妈"),
        e("话费", "通讯", "2026/12/8", "支出", "59", "", "爸爸"),
        e("示例面馆 2026/12/9 12:30:45", "餐饮", "2026/12/9", "支出", "42", "微信支付账单", "妈妈"),
        e("红包 奶奶生日", "红包礼金", "2026/12/12", "支出", "600", "", "爸爸"),
        e("冬季外套", "服装", "2026/12/14", "支出", "459", "", "妈妈"),
        e("理财收益", "其他收入", "2026/12/15", "收入", "37", "", "妈妈"),
    };
}

class Shots {
public:
    explicit Shots(QString folder) : m_folder(std::move(folder)) {}

    // Lets the window settle (layouts, the reader threads of the tools page), then writes it.
    void take(QWidget* window, const QString& name)
    {
        QTest::qWait(300);
        const QString path = QDir(m_folder).filePath(name + QStringLiteral(".png"));
        fixture::require(window->grab().save(path), QStringLiteral("cannot write ") + path);
        std::printf("%s\n", qPrintable(path));
        ++m_written;
    }
    int written() const { return m_written; }

private:
    QString m_folder;
    int m_written = 0;
};

// The picture's name for each tools tab; a tab added later is named by its place.
QString tabShotName(const QString& title, int index)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("恢复数据库"), QStringLiteral("tools-restore")},
        {QStringLiteral("定期收支"), QStringLiteral("tools-recurring")},
        {QStringLiteral("回收站"), QStringLiteral("tools-trash")},
        {QStringLiteral("家庭成员"), QStringLiteral("tools-members")},
        {QStringLiteral("多台电脑"), QStringLiteral("tools-sync")},
        {QStringLiteral("账户"), QStringLiteral("tools-accounts")},
        {QStringLiteral("手机记账"), QStringLiteral("tools-phone")},
        {QStringLiteral("对账"), QStringLiteral("tools-reconcile")},
    };
    return names.value(title, QStringLiteral("tools-tab-%1").arg(index + 1));
}

void run(const QString& folder)
{
    fixture::Program program(familyEntries());
    Shots shots(folder);

    // The clock's first tick fills panel 0.
    QTest::qWait(1100);
    shots.take(Form1, QStringLiteral("main-window"));

    fixture::showPage(Form1->reportPage);
    shots.take(Form1, QStringLiteral("reports"));

    // The members first, so that their tab and the editor's 成员 box show a family.
    QWidget* members = fixture::showToolsTab(QStringLiteral("家庭成员"));
    for (const QString& name : {QStringLiteral("爸爸"), QStringLiteral("妈妈"), QStringLiteral("小明")}) {
        fixture::retype(fixture::child<QLineEdit>(members, QStringLiteral("EditMemberName")), name);
        fixture::click(members, QStringLiteral("ButtonAddMember"));
    }
    // Today's backup, so that 恢复数据库 lists one.
    QTest::mouseClick(Form1->ui->Buttonbakdatabasa, Qt::LeftButton);
    QTabWidget* tabs = Form1->toolsTabs;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString title = tabs->tabText(i);
        fixture::showToolsTab(title);
        shots.take(Form1, tabShotName(title, i));
    }

    fixture::showPage(Form1->ui->TabSheet1);
    QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
    fixture::require(Form2->isVisible(), QStringLiteral("the record editor did not open"));
    // An entry half typed, as a user sees the editor while adding one.
    const auto box = [](const char* name) { return fixture::child<QComboBox>(Form2, QString::fromLatin1(name)); };
    fixture::retype(box("ComboBoxxiangmu"), QStringLiteral("午饭 面馆"));
    fixture::retype(box("ComboBoxxiangmuleibie"), QStringLiteral("餐饮"));
    fixture::retype(box("ComboBoxzhichushouru"), QStringLiteral("支出"));
    fixture::retype(box("ComboBoxjine"), QStringLiteral("36"));
    shots.take(Form2, QStringLiteral("editor-add"));
    Form2->close();

    fixture::doubleClickGridRow(2);
    fixture::require(Form2->isVisible(), QStringLiteral("the record editor did not open on a row"));
    shots.take(Form2, QStringLiteral("editor-edit"));
    Form2->close();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    fixture::initApplication();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kestrilan_docshots <folder for the PNGs>\n");
        return 2;
    }
    if (!QDir().mkpath(args.at(1))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args.at(1)));
        return 1;
    }
    try {
        run(QDir(args.at(1)).absolutePath());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrilan_docshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
