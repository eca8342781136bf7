// The family's categories for bill rows: what the ledger did before, the bill's own category, the
// kind's default (marked 待定), and the user's choice followed by the rows alike.
#include "fixture.h"

#include "import/billcategories.h"

#include "platform/core/sqlite.h"

#include <QTest>


namespace {

using namespace Qt::StringLiterals;

// "name|category|kind|date", in the order written.
std::vector<Entry> ledgerOf(const QStringList& entries)
{
    std::vector<Entry> ledger;
    for (const QString& entry : entries) {
        const QStringList f = entry.split(u'|');
        // The text gives the kind before the date, but Entry takes the date as its third member
        // and the kind as its fourth, so f.at(3) comes before f.at(2). The last two members stay
        // empty.
        ledger.push_back({f.at(0), f.at(1), f.at(3), f.at(2), QString(), QString()});
    }
    return ledger;
}

// A bill row: "counterparty|bill category|kind".
importrows::Row billRow(const QString& fields)
{
    const QStringList f = fields.split(u'|');
    importrows::Row row;
    // billRow marks the row as one read from a bill. The plain row in proposes shows that propose
    // leaves a row without this mark as its file gave it.
    row.billRow = true;
    row.counterparty = f.at(0);
    row.billCategory = f.at(1);
    row.kind = f.at(2);
    return row;
}

// The order counts. With an empty ledger the default is the first entry whose text holds the row's
// kind, so 家庭支出 comes before 餐饮 for 支出, and 店铺收入 before 工资收入 for 收入.
const QStringList kFamily{u"家庭支出"_s, u"餐饮"_s, u"交通"_s, u"店铺收入"_s, u"工资收入"_s};

} // namespace

class TestBillCategories : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void proposes_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("ledger");
        QTest::addColumn<QString>("row");
        // "category|basis"
        QTest::addColumn<QString>("proposed");

        const QString noodles = u"示例商号|其他|支出"_s;
        // 示例商号 was given 餐饮 twice and 家庭支出 once, so 餐饮 wins with basis 以往记录.
        QTest::newRow("past entries: the category given most often")
            << kFamily
            << QStringList{u"示例商号 2024/1/5 12:00:00|餐饮|支出|2024/1/5"_s, u"示例商号 2024/2/5 12:00:00|家庭支出|支出|2024/2/5"_s,
                           u"示例商号 2024/3/5 12:00:00|餐饮|支出|2024/3/5"_s}
            << noodles << u"餐饮|以往记录"_s;
        // Each category has one entry, and the one dated 2024/3/5 wins although it was written
        // first.
        QTest::newRow("tie: the latest date, whatever the order written")
            << kFamily
            << QStringList{u"示例商号 2024/3/5 12:00:00|家庭支出|支出|2024/3/5"_s, u"示例商号 2024/1/5 12:00:00|餐饮|支出|2024/1/5"_s}
            << noodles << u"家庭支出|以往记录"_s;
        QTest::newRow("tie on one date: the later written")
            << kFamily
            << QStringList{u"示例商号 2024/3/5 09:00:00|家庭支出|支出|2024/3/5"_s, u"示例商号 2024/3/5 12:00:00|餐饮|支出|2024/3/5"_s}
            << noodles << u"餐饮|以往记录"_s;
        QTest::newRow("tie: a readable date beats an unreadable one")
            << kFamily
            << QStringList{u"示例商号 a|餐饮|支出|2024/3/5"_s, u"示例商号 b|家庭支出|支出|某天"_s}
            << noodles << u"餐饮|以往记录"_s;
        // The entry's kind 收入 differs from the row's 支出, yet its category is still taken from the
        // counterparty's past.
        QTest::newRow("an entry named just the counterparty, any kind")
            << kFamily << QStringList{u"示例商号|交通|收入|2024/3/5"_s} << noodles << u"交通|以往记录"_s;
        QTest::newRow("a longer name or another blank is another counterparty")
            << kFamily
            << QStringList{u"示例商号分店 2024/1/5|交通|收入|2024/1/5"_s, u"示例商 号|交通|收入|2024/1/5"_s,
                           u"示例商号\t2024/1/5|交通|收入|2024/1/5"_s}
            // Not its own past: only alike, which the family's other entries make it.
            << u"示例商号||支出"_s << u"交通|相似记录"_s;
        // The single entry for the full counterparty, 交通, outweighs the two 餐饮 entries whose name
        // holds only the counterparty's first word, because those belong to another counterparty.
        QTest::newRow("a counterparty with blanks of its own")
            << kFamily
            << QStringList{u"Apple Store 2024/1/5 12:00:00|交通|支出|2024/1/5"_s, u"Apple 2024/1/5|餐饮|支出|2024/1/6"_s,
                           u"Apple 2024/1/6|餐饮|支出|2024/1/6"_s}
            << u"Apple Store||支出"_s << u"交通|以往记录"_s;
        // The classifier's text keeps a name's ASCII letters wherever they stand among digits and
        // marks, the first and last letters of either case included.
        QTest::newRow("lower-case letters among digits are the name's")
            << kFamily << QStringList{u"1234567a1234567c1234567z 12:00:00|交通|支出|2024/1/5"_s, u"大米|餐饮|支出|2024/1/6"_s}
            << u"acz||支出"_s << u"交通|相似记录"_s;
        QTest::newRow("upper-case letters among digits are the name's")
            << kFamily << QStringList{u"1234567A1234567C1234567Z 12:00:00|交通|支出|2024/1/5"_s, u"大米|餐饮|支出|2024/1/6"_s}
            << u"acz||支出"_s << u"交通|相似记录"_s;
        QTest::newRow("letters among marks are the name's")
            << kFamily << QStringList{u"@[`{Qzjx}{`[@ 2024/1/5|交通|支出|2024/1/5"_s, u"大米|餐饮|支出|2024/1/6"_s}
            << u"Qzjx||支出"_s << u"交通|相似记录"_s;
        // 外卖 was given twice but is not in kFamily, so the single 家庭支出 entry decides.
        QTest::newRow("past categories outside the list are passed over")
            << kFamily
            << QStringList{u"示例商号 1|外卖|支出|2024/1/5"_s, u"示例商号 2|外卖|支出|2024/1/6"_s,
                           u"示例商号 3|家庭支出|支出|2024/1/1"_s}
            << noodles << u"家庭支出|以往记录"_s;
        QTest::newRow("the bill's category, when the list holds it")
            << (kFamily + QStringList{u"其他"_s}) << QStringList{u"大米|家庭支出|支出|2024/1/5"_s} << noodles
            << u"其他|账单分类"_s;
        QTest::newRow("the past beats the bill's category")
            << (kFamily + QStringList{u"其他"_s}) << QStringList{u"示例商号 1|交通|支出|2024/1/5"_s} << noodles
            << u"交通|以往记录"_s;
        // 交通 was used twice for expenses, one kind written with a tab and a blank around 支出 and
        // still counted, against once for 家庭支出. The two 工资收入 entries are income and do not count
        // toward the expense default.
        QTest::newRow("default: the category used most for expenses")
            << kFamily
            << QStringList{u"大米|交通|支出|2024/1/5"_s, u"油|交通|\t支出 |2024/1/6"_s, u"菜|家庭支出|支出|2024/1/7"_s,
                           u"工资|工资收入|收入|2024/1/8"_s, u"奖金|工资收入|收入|2024/1/9"_s}
            << noodles << u"交通|待定"_s;
        // For 收入, 工资收入 and 店铺收入 have one entry each, and 店铺收入's 2024/1/9 is later. 转账红包 is not in
        // the list, so the bill's own category cannot be used.
        QTest::newRow("default for income, tie to the latest")
            << kFamily
            << QStringList{u"工资|工资收入|收入|2024/1/8"_s, u"流水|店铺收入|收入|2024/1/9"_s, u"大米|家庭支出|支出|2024/2/1"_s}
            << u"张三|转账红包|收入"_s << u"店铺收入|待定"_s;
        QTest::newRow("empty ledger: the list's entry that holds the kind")
            << kFamily << QStringList() << noodles << u"家庭支出|待定"_s;
        QTest::newRow("empty ledger, income") << kFamily << QStringList() << u"张三||收入"_s << u"店铺收入|待定"_s;
        QTest::newRow("empty ledger, no entry holds the kind: the first")
            << QStringList{u"餐饮"_s, u"交通"_s} << QStringList() << noodles << u"餐饮|待定"_s;
        // The row's kind is empty, so the first of the list, 家庭支出, is taken even though the ledger
        // holds an expense in 交通.
        QTest::newRow("neither expense nor income: the first")
            << kFamily << QStringList{u"大米|交通|支出|2024/1/5"_s} << u"余额宝||"_s << u"家庭支出|待定"_s;
        // The ledger's blank category " " is no category either, which leaves 交通 the only one,
        // both in the list and in the past.
        QTest::newRow("blank lines of the list are no categories")
            << QStringList{u""_s, u"  "_s, u"交通"_s} << QStringList{u"大米| |支出|2024/1/5"_s} << noodles
            << u"交通|待定"_s;
        // With no categories both the category and the basis stay empty, and joined they give "|".
        QTest::newRow("empty list: no category") << QStringList() << QStringList{u"大米|家庭支出|支出|2024/1/5"_s}
                                                 << noodles << u"|"_s;
    }

    void proposes()
    {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, ledger);
        QFETCH(QString, row);
        QFETCH(QString, proposed);
        // A plain row after the bill row checks that propose fills only bill rows and that the
        // plain row keeps 其他 with an empty basis.
        importrows::Row plain;
        plain.itemName = u"示例商号"_s;
        plain.category = u"其他"_s;
        const std::vector<importrows::Row> bill{billRow(row), plain};
        std::vector<importrows::Row> rows = bill;
        // First the overload that takes the entries already in memory, each built by ledgerOf from
        // the same text lines.
        billcategories::propose(rows, categories, ledgerOf(ledger));
        QCOMPARE(rows.front().category + u'|' + rows.front().categoryBasis, proposed);
        // A plain CSV's row keeps what the file says.
        QCOMPARE(rows.back().category + u'|' + rows.back().categoryBasis, u"其他|"_s);

        // The same entries in a ledger file, gathered in one pass as the import does.
        fixture::ProgramFolder folder;
        const std::vector<Entry> entries = ledgerOf(ledger);
        // createLedger takes a QList, so the vector's entries are copied into one before the file
        // is written.
        folder.createLedger(QList<Entry>(entries.begin(), entries.end()));
        platform::Database file;
        file.openExisting(folder.ledgerPath());
        rows = bill;
        // The Database overload must reach the same result as the in-memory one. Both start from
        // the same copy, bill, and are held to the same expectation.
        billcategories::propose(rows, categories, file);
        QCOMPARE(rows.front().category + u'|' + rows.front().categoryBasis, proposed);
        QCOMPARE(rows.back().category + u'|' + rows.back().categoryBasis, u"其他|"_s);
    }

    // The one pass over the file reads the texts as stored, as readLedger does: a leading U+FEFF
    // keeps a name apart, bytes that are no UTF-8 read as what they decode to, and only a
    // remark's start before its ";" is goods.
    void proposesFromTheFileAsStored()
    {
        fixture::ProgramFolder folder;
        // The first name starts with U+FEFF, so it is no past of 示例商号. The second entry's kind "
        // 支出" still counts, which leaves 餐饮 as the row's only history.
        folder.createLedger({{QChar(0xFEFF) + u"示例商号 2024/1/5"_s, u"交通"_s, u"2024/1/5"_s, u"支出"_s, u"5"_s, QString()},
                             {u"示例商号 2024/1/6"_s, u"餐饮"_s, u"2024/1/6"_s, u" 支出"_s, u"5"_s, QString()},
                             {u"坏字"_s, u"家庭支出"_s, u"2024/1/7"_s, u"支出"_s, u"5"_s, QString()},
                             {u"坏字"_s, u"家庭支出"_s, u"2024/1/8"_s, u"支出"_s, u"5"_s, QString()},
                             {u"兰州拉面 0102"_s, u"餐饮"_s, u"2024/1/9"_s, u"支出"_s, u"9"_s, u"牛肉面; 零钱"_s},
                             {u"兰州拉面 0103"_s, u"餐饮"_s, u"2024/1/9"_s, u"支出"_s, u"9"_s, u"牛肉面; 零钱"_s}});
        platform::Database file;
        file.openExisting(folder.ledgerPath());
        // Two different damaged byte runs that both read as "坏\uFFFD".
        file.exec(u"UPDATE data SET 项目名称 = CAST(X'E59D8FE5' AS TEXT) WHERE rowid = 3"_s);
        file.exec(u"UPDATE data SET 项目名称 = CAST(X'E59D8FE59D' AS TEXT) WHERE rowid = 4"_s);
        // The third row's counterparty has no past of its own. Its goods 牛肉面 match the remark
        // starts of the two 兰州拉面 entries, which gives 餐饮 with basis 相似记录.
        std::vector<importrows::Row> bill{billRow(u"示例商号|其他|支出"_s), billRow(u"坏\uFFFD|其他|支出"_s),
                                          billRow(u"兰州拉面馆|其他|支出"_s)};
        bill.back().goods = u"牛肉面"_s;
        std::vector<importrows::Row> whole = bill;
        // readLedger followed by the in-memory overload serves as the reference. The one-pass
        // Database overload must produce the same three results in the same order.
        billcategories::propose(whole, kFamily, billcategories::readLedger(file));
        std::vector<importrows::Row> onePass = bill;
        billcategories::propose(onePass, kFamily, file);
        QStringList expected;
        QStringList found;
        for (std::size_t i = 0; i < bill.size(); ++i) {
            expected.append(whole[i].category + u'|' + whole[i].categoryBasis);
            found.append(onePass[i].category + u'|' + onePass[i].categoryBasis);
        }
        QCOMPARE(found, expected);
        QCOMPARE(found, (QStringList{u"餐饮|以往记录"_s, u"家庭支出|以往记录"_s, u"餐饮|相似记录"_s}));
    }

    // The choice goes to every bill row of the counterparty or of the same telling word, never to
    // a row the user set itself, and says how many rows followed.
    void choiceIsFollowed()
    {
        std::vector<importrows::Row> rows{billRow(u"示例商号||支出"_s), billRow(u"示例超市||支出"_s), billRow(u"示例商号||支出"_s),
                                          billRow(u"||支出"_s),        billRow(u"||支出"_s),        billRow(u"王老师||支出"_s),
                                          billRow(u"陈老师||支出"_s),  billRow(u"李老师||支出"_s)};
        // Rows 5 to 7 get the goods 钢琴课 5, 钢琴课 6 and 钢琴课 7 under three different counterparties,
        // so only the word before the number ties them.
        for (std::size_t i = 5; i < rows.size(); ++i)
            rows[i].goods = u"钢琴课 "_s + QString::number(i);
        importrows::Row plain;
        plain.itemName = u"示例商号"_s;
        rows.push_back(plain);
        billcategories::propose(rows, kFamily, std::vector<Entry>());
        // Row 7 is set first. Rows 5 and 6 share its telling word 钢琴课 and both follow, which makes
        // 2.
        QCOMPARE(billcategories::choose(rows, 7, u"交通"_s), 2);
        // Setting row 5 moves only row 6. Row 7 was set by the user and keeps 交通, so the order of
        // these calls decides the final list.
        QCOMPARE(billcategories::choose(rows, 5, u"餐饮"_s), 1);
        // Row 0 shares counterparty 示例商号 with row 2 and follows it. The plain row named 示例商号 is no
        // bill row and stays out of the count.
        QCOMPARE(billcategories::choose(rows, 2, u"餐饮"_s), 1);
        // Rows 3 and 4 have neither counterparty nor goods, so nothing follows row 3 and row 4
        // keeps its default.
        QCOMPARE(billcategories::choose(rows, 3, u"交通"_s), 0);
        QStringList chosen;
        for (const importrows::Row& row : rows)
            chosen.append(row.category + u'|' + row.categoryBasis);
        QCOMPARE(chosen, (QStringList{u"餐饮|跟随"_s, u"家庭支出|待定"_s, u"餐饮|手动选择"_s, u"交通|手动选择"_s,
                                      u"家庭支出|待定"_s, u"餐饮|手动选择"_s, u"餐饮|跟随"_s, u"交通|手动选择"_s, u"|"_s}));
        // The reason names what was followed: row 6 last followed row 5 through the goods word,
        // and row 0 followed through the counterparty.
        QCOMPARE(rows[6].categoryReason, u"钢琴课 → 餐饮"_s);
        QCOMPARE(rows[0].categoryReason, u"示例商号 → 餐饮"_s);
    }

    // The ledger's texts as stored, a leading U+FEFF included; of the remark, its start.
    void readsTheLedgerAsStored()
    {
        fixture::ProgramFolder folder;
        const QString marked = QChar(0xFEFF) + u"示例商号 2024/1/5"_s;
        // A remark is read up to its first ";" (an imported row's goods), and at most 160 bytes of
        // a long one, never splitting a character.
        const QString longRemark = QString(100, QChar(u'记'));
        // The first remark holds two semicolons, but only 牛肉面, the part before the first, is read.
        // The kind keeps its leading blank, as stored.
        folder.createLedger({{marked, u"餐饮"_s, u"2024/1/5"_s, u" 支出"_s, u"5"_s, u"牛肉面; 余额; 2024010512"_s},
                             {u"大米"_s, u"家庭支出"_s, u"2024/1/6"_s, u"支出"_s, u"9"_s, longRemark}});
        platform::Database ledger;
        ledger.openExisting(folder.ledgerPath());
        const std::vector<Entry> entries = billcategories::readLedger(ledger);
        QCOMPARE(entries.size(), std::size_t(2));
        QCOMPARE(entries.front().itemName, marked);
        QCOMPARE((QStringList{entries.front().category, entries.front().kind, entries.front().dateText}),
                 (QStringList{u"餐饮"_s, u" 支出"_s, u"2024/1/5"_s}));
        QCOMPARE(entries.back().itemName, u"大米"_s);
        QCOMPARE(entries.front().remark, u"牛肉面"_s);
        // Each 记 is three bytes in UTF-8, so 160 bytes hold 53 whole characters (159 bytes). A
        // 54th would need 162.
        QCOMPARE(entries.back().remark, longRemark.left(53));
    }
};

QTEST_GUILESS_MAIN(TestBillCategories)
#include "test_billcategories.moc"
