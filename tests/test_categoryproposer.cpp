// Bill rows filed where a family would file them. Each table is a month of rows written from what
// the row was for (a taxi, the electricity, a piano lesson paid by 转账), with the category the
// family would choose, written before the proposer ran; the share filed as expected is printed and
// must stay above its floor. The ranking of the evidence is a table of its own, the family's own
// words and choices are read from its files, and the shipped knowledge is checked word by word.
#include "testcore.h"

#include "import/billcategories.h"
#include "import/categoryproposer.h"
#include "import/categoryteaching.h"

#include "platform/core/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QHash>
#include <QSet>
#include <QTest>

#include <stdexcept>

namespace {

using namespace Qt::StringLiterals;

// A WeChat or Alipay row and where the family would file it: "counterparty|goods|交易分类|交易类型|收/支
// => category", where the category "待定" asks for the basis "待定" (the list has nothing better).
struct Case {
    importrows::Row row;
    QString expected;
};

std::vector<Case> casesOf(const QStringList& lines)
{
    std::vector<Case> cases;
    for (const QString& line : lines) {
        const QStringList sides = line.split(u" => "_s);
        const QStringList f = sides.at(0).split(u'|');
        if (sides.size() != 2 || f.size() != 5)
            throw std::invalid_argument(qPrintable(u"bad case: "_s + line));
        importrows::Row row;
        row.billRow = true;
        row.counterparty = f.at(0);
        row.goods = f.at(1) == u"/" ? QString() : f.at(1);
        row.billCategory = f.at(2);
        row.billType = f.at(3);
        row.kind = f.at(4);
        row.itemName = row.counterparty + u" 2026/3/1 12:00:00"_s;
        cases.push_back({row, sides.at(1)});
    }
    return cases;
}

// "name|category|remark", each entry written three times over a month, as a family's habits are.
std::vector<Entry> historyOf(const QStringList& lines)
{
    std::vector<Entry> ledger;
    for (const QString& line : lines) {
        const QStringList f = line.split(u'|');
        for (int day = 1; day <= 3; ++day) {
            const QString date = u"2026/2/"_s + QString::number(day * 7);
            ledger.push_back({f.at(0) + u' ' + date + u" 12:00:00"_s, f.at(1), date, u"支出"_s, u"20"_s, f.value(2)});
        }
    }
    return ledger;
}

// The family of the month: a dozen categories for everyday purposes.
const QStringList kFamily{u"餐饮"_s, u"交通"_s, u"日用"_s,     u"通讯"_s, u"水电燃气"_s, u"教育"_s,
                          u"医疗"_s, u"服装"_s, u"娱乐"_s, u"红包礼金"_s, u"工资"_s,      u"房租"_s};

// A month of WeChat rows of a family that has never imported a bill (交易类型 as WeChat writes it).
const QStringList kWeChatMonth{
    u"肯德基|肯德基宅急送||商户消费|支出 => 餐饮"_s,
    u"美团|美团外卖订单-晚饭||商户消费|支出 => 餐饮"_s,
    u"瑞幸咖啡|生椰拿铁||商户消费|支出 => 餐饮"_s,
    u"沙县小吃|/||扫二维码付款|支出 => 餐饮"_s,
    u"蜜雪冰城|柠檬水||商户消费|支出 => 餐饮"_s,
    u"张记面馆|/||扫二维码付款|支出 => 餐饮"_s,
    u"海底捞|海底捞(万达店)||商户消费|支出 => 餐饮"_s,
    u"喜茶|多肉葡萄||商户消费|支出 => 餐饮"_s,
    u"滴滴出行|快车-张师傅||商户消费|支出 => 交通"_s,
    u"上海地铁|乘车码||商户消费|支出 => 交通"_s,
    u"哈啰出行|单车骑行卡||商户消费|支出 => 交通"_s,
    u"中国石化|92号汽油||商户消费|支出 => 交通"_s,
    u"中国铁路网络有限公司|火车票||商户消费|支出 => 交通"_s,
    u"曹操出行|专车||商户消费|支出 => 交通"_s,
    u"某某停车场|临时停车||扫二维码付款|支出 => 交通"_s,
    u"永辉超市|购物||商户消费|支出 => 日用"_s,
    u"全家便利店|/||扫二维码付款|支出 => 日用"_s,
    u"屈臣氏|洗发水||商户消费|支出 => 日用"_s,
    u"名创优品|收纳盒||商户消费|支出 => 日用"_s,
    u"顺丰速运|寄件运费||商户消费|支出 => 日用"_s,
    u"中国移动|话费充值||商户消费|支出 => 通讯"_s,
    u"中国联通|手机充值50元||商户消费|支出 => 通讯"_s,
    u"中国电信|宽带续费||商户消费|支出 => 通讯"_s,
    u"国家电网|电费||商户消费|支出 => 水电燃气"_s,
    u"上海燃气|燃气费||商户消费|支出 => 水电燃气"_s,
    u"城投水务|水费||商户消费|支出 => 水电燃气"_s,
    u"新东方|英语课程||商户消费|支出 => 教育"_s,
    u"学而思|暑期班||商户消费|支出 => 教育"_s,
    u"新华书店|小学练习册||商户消费|支出 => 教育"_s,
    u"阳光幼儿园|保育费||扫二维码付款|支出 => 教育"_s,
    u"老百姓大药房|感冒灵||商户消费|支出 => 医疗"_s,
    u"市第一人民医院|挂号费||商户消费|支出 => 医疗"_s,
    u"益丰大药房|布洛芬||商户消费|支出 => 医疗"_s,
    u"爱康国宾|体检套餐||商户消费|支出 => 医疗"_s,
    u"优衣库|T恤||商户消费|支出 => 服装"_s,
    u"安踏|跑步鞋||商户消费|支出 => 服装"_s,
    u"海澜之家|衬衫||商户消费|支出 => 服装"_s,
    u"爱奇艺|VIP会员连续包月||商户消费|支出 => 娱乐"_s,
    u"腾讯视频|视频VIP||商户消费|支出 => 娱乐"_s,
    u"万达影城|电影票||商户消费|支出 => 娱乐"_s,
    u"上海迪士尼度假区|门票||商户消费|支出 => 娱乐"_s,
    u"网易云音乐|黑胶VIP||商户消费|支出 => 娱乐"_s,
    u"王房东|/||转账|支出 => 房租"_s,
    u"自如|3月房租||商户消费|支出 => 房租"_s,
    u"妈妈|/||微信红包|收入 => 红包礼金"_s,
    u"李明|/||转账|支出 => 红包礼金"_s,
    u"相亲相爱一家人|/||微信红包（群红包）|支出 => 红包礼金"_s,
    u"上海某某科技有限公司|2月工资||转账|收入 => 工资"_s,
    u"大疆创新|云台||商户消费|支出 => 待定"_s,
    // Platforms that sell everything: only the goods say what for.
    u"京东|纸尿裤 S码||商户消费|支出 => 日用"_s,
    u"拼多多|抽纸 24包||商户消费|支出 => 日用"_s,
    u"淘宝|碎花连衣裙||商户消费|支出 => 服装"_s,
    u"抖音|抖币充值||商户消费|支出 => 娱乐"_s,
    u"美团|美团单车骑行||商户消费|支出 => 交通"_s,
    u"高德地图|打车订单||商户消费|支出 => 交通"_s,
    u"平安好医生|在线问诊||商户消费|支出 => 医疗"_s,
    u"饿了么|午餐||商户消费|支出 => 餐饮"_s,
    u"永和豆浆|油条豆浆||扫二维码付款|支出 => 餐饮"_s,
    u"小区便民超市|/||扫二维码付款|支出 => 日用"_s,
};

} // namespace

class TestCategoryProposer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void tables_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("floor");
        // Every row expected in "待定" must be marked so.
        QTest::addColumn<bool>("strict");

        QTest::newRow("a new family's first WeChat bill") << kFamily << QStringList() << kWeChatMonth << 0.9 << false;

        // This family files coffee as a treat, its convenience store and supermarket as food, and
        // the phone with the utilities: its habits, not general knowledge, decide.
        const QStringList habits{
            u"瑞幸咖啡|娱乐|生椰拿铁; 零钱"_s,
            u"全家便利店|餐饮|饭团; 零钱"_s,
            u"永辉超市|餐饮|购物; 零钱"_s,
            u"中国移动|水电燃气|话费充值; 零钱"_s,
            u"滴滴出行|交通|快车; 零钱"_s,
            u"午饭|餐饮"_s,
            u"房租|房租"_s,
        };
        QTest::newRow("a family whose habits differ from general knowledge")
            << kFamily << habits
            << QStringList{
                   u"星巴克|美式咖啡||商户消费|支出 => 娱乐"_s,
                   u"瑞幸咖啡|拿铁||商户消费|支出 => 娱乐"_s,
                   u"Costa Coffee|拿铁||商户消费|支出 => 娱乐"_s,
                   u"罗森|饭团||商户消费|支出 => 餐饮"_s,
                   u"7-Eleven|/||扫二维码付款|支出 => 餐饮"_s,
                   u"全家FamilyMart(人民广场店)|/||扫二维码付款|支出 => 餐饮"_s,
                   u"大润发|购物||商户消费|支出 => 餐饮"_s,
                   u"沃尔玛|/||商户消费|支出 => 餐饮"_s,
                   u"中国联通|话费充值||商户消费|支出 => 水电燃气"_s,
                   u"中国电信|宽带续费||商户消费|支出 => 水电燃气"_s,
                   u"滴滴出行|快车||商户消费|支出 => 交通"_s,
                   u"花小猪打车|/||商户消费|支出 => 交通"_s,
                   u"国家电网|电费||商户消费|支出 => 水电燃气"_s,
                   u"新东方|英语课程||商户消费|支出 => 教育"_s,
                   u"益丰大药房|布洛芬||商户消费|支出 => 医疗"_s,
                   u"麦当劳|麦辣鸡腿堡||商户消费|支出 => 餐饮"_s,
                   u"爱奇艺|会员||商户消费|支出 => 娱乐"_s,
                   u"某某科技有限公司|/||商户消费|支出 => 待定"_s,
               }
            << 0.9 << false;

        // Counterparties that say nothing: Alipay's own 交易分类 decides, by meaning.
        QTest::newRow("Alipay's 交易分类")
            << kFamily << QStringList()
            << QStringList{
                   u"个体户王某某|/|交通出行||支出 => 交通"_s,
                   u"某某商行|/|日用百货||支出 => 日用"_s,
                   u"某某网络科技有限公司|话费充值|充值缴费||支出 => 通讯"_s,
                   u"某某网络科技有限公司|手机号充值100元|充值缴费||支出 => 通讯"_s,
                   u"某某公共事业|电费缴纳|生活缴费||支出 => 水电燃气"_s,
                   u"某某公共事业|燃气费|生活缴费||支出 => 水电燃气"_s,
                   u"个体户李某|/|医疗健康||支出 => 医疗"_s,
                   u"某某服饰|/|服饰装扮||支出 => 服装"_s,
                   u"某某文化传媒|/|文化休闲||支出 => 娱乐"_s,
                   u"某某置业|/|住房物业||支出 => 房租"_s,
                   u"张三|/|转账红包||收入 => 红包礼金"_s,
                   u"某某餐饮管理有限公司|/|餐饮美食||支出 => 餐饮"_s,
                   u"某某教育科技|/|教育培训||支出 => 教育"_s,
                   u"某某|/|运动户外||支出 => 娱乐"_s,
                   u"某某|/|爱车养车||支出 => 交通"_s,
                   u"某某|/|家居家装||支出 => 日用"_s,
                   u"某某|/|酒店旅游||支出 => 娱乐"_s,
                   u"某某|/|数码电器||支出 => 待定"_s,
               }
            << 0.9 << false;

        // The same month for a family that names its categories its own way.
        const QHash<QString, QString> named{
            {u"餐饮"_s, u"吃饭"_s},     {u"交通"_s, u"出行"_s}, {u"日用"_s, u"生活用品"_s}, {u"通讯"_s, u"手机费"_s},
            {u"水电燃气"_s, u"水电费"_s}, {u"教育"_s, u"孩子"_s}, {u"医疗"_s, u"看病"_s},     {u"服装"_s, u"衣服"_s},
            {u"娱乐"_s, u"休闲"_s},     {u"红包礼金"_s, u"人情"_s}, {u"工资"_s, u"工资"_s},  {u"房租"_s, u"房租"_s},
        };
        QStringList renamedFamily;
        for (const QString& category : kFamily)
            renamedFamily.append(named.value(category));
        QStringList renamedRows;
        for (const QString& line : kWeChatMonth) {
            const QStringList sides = line.split(u" => "_s);
            renamedRows.append(sides.at(0) + u" => "_s + named.value(sides.at(1), sides.at(1)));
        }
        QTest::newRow("categories named differently") << renamedFamily << QStringList() << renamedRows << 0.9 << false;

        // A list without health, phone, utilities, education, clothes, fun, housing or gifts: those
        // rows are "待定", never filed under a category outside the list.
        const QStringList few{u"家庭支出"_s, u"餐饮"_s, u"交通"_s, u"工资收入"_s};
        QStringList fewRows;
        for (const QString& line : kWeChatMonth) {
            const QStringList sides = line.split(u" => "_s);
            const bool kept = sides.at(1) == u"餐饮" || sides.at(1) == u"交通";
            fewRows.append(sides.at(0) + u" => "_s
                           + (kept ? sides.at(1) : sides.at(1) == u"工资" ? u"工资收入"_s : u"待定"_s));
        }
        QTest::newRow("a list lacking purposes") << few << QStringList() << fewRows << 0.9 << true;
    }

    void tables()
    {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, history);
        QFETCH(QStringList, rows);
        QFETCH(double, floor);
        QFETCH(bool, strict);

        std::vector<Case> cases = casesOf(rows);
        std::vector<importrows::Row> bill;
        for (const Case& c : cases)
            bill.push_back(c.row);
        billcategories::propose(bill, categories, historyOf(history));

        int filed = 0;
        QStringList missed;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const importrows::Row& row = bill[i];
            // Whatever else happens, the row is filed under the family's list.
            QVERIFY2(categories.contains(row.category), qPrintable(row.counterparty + u" → "_s + row.category));
            // A row marked "待定" is filed as expected only when nothing better was expected:
            // the default may be the right category by chance.
            const bool byDefault = row.categoryBasis == u"待定";
            const bool asExpected
                = cases[i].expected == u"待定" ? byDefault : !byDefault && row.category == cases[i].expected;
            if (strict && cases[i].expected == u"待定")
                QVERIFY2(byDefault, qPrintable(row.counterparty + u" → "_s + row.category + u" ("_s + row.categoryBasis + u')'));
            if (asExpected)
                ++filed;
            else
                missed.append(row.counterparty + u": "_s + row.category + u" ("_s + row.categoryBasis + u"), expected "_s
                              + cases[i].expected);
        }
        const double share = double(filed) / double(cases.size());
        qInfo("%s: %d of %d rows filed as expected (%.0f%%)", QTest::currentDataTag(), filed, int(cases.size()),
              share * 100);
        for (const QString& miss : missed)
            qInfo("  missed %s", qPrintable(miss));
        QVERIFY2(share >= floor, qPrintable(missed.join(u"; "_s)));
    }

    // The evidence in order of how specific it is: each row gives the evidence present and the
    // source that must decide, for a family with a category for children, pets, food and rent.
    void ranking_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("row");
        // "category|basis: reason" as the preview's 依据 shows it.
        QTest::addColumn<QString>("proposed");

        const QStringList auntie{u"王阿姨|买菜|青菜"_s};
        const QStringList split{u"美团|吃饭|外卖"_s, u"美团|交通|单车"_s};
        QTest::newRow("1 the family's record beats the note")
            << auntie << u"王阿姨|钢琴课||转账|支出"_s << u"买菜|以往记录: 王阿姨 → 买菜"_s;
        QTest::newRow("1 a split record yields to the note")
            << split << u"美团|猫粮||商户消费|支出"_s << u"宠物|备注: 猫粮 → 宠物"_s;
        QTest::newRow("1 a split record still beats the unsure")
            << split << u"美团|/||转账|支出"_s << u"交通|以往记录: 美团 → 交通"_s;
        QTest::newRow("2 the note beats entries alike")
            << QStringList{u"刘老师家访|娱乐"_s} << u"刘老师|钢琴课||转账|支出"_s << u"孩子|备注: 钢琴课 → 孩子"_s;
        QTest::newRow("2 the note beats the kind (rent is no gift)")
            << QStringList() << u"李四|3月房租||转账|支出"_s << u"房租|备注: 房租 → 房租"_s;
        QTest::newRow("2 the counterparty's own words")
            << QStringList() << u"宠物之家|/||扫二维码付款|支出"_s << u"宠物|名称: 宠物 → 宠物"_s;
        QTest::newRow("2 a narrower concept through its broader one")
            << QStringList() << u"某某|外卖||商户消费|支出"_s << u"吃饭|备注: 外卖 → 吃饭"_s;
        QTest::newRow("2 note and name disagree: the bill's category settles it")
            << QStringList() << u"猫粮铺|拿铁|宠物||支出"_s << u"宠物|账单分类: 宠物 → 宠物"_s;
        QTest::newRow("3 one telling word in common with a typed entry")
            << QStringList{u"狗狗洗澡|宠物"_s} << u"毛毛乐园|洗澡||扫二维码付款|支出"_s << u"宠物|相似记录: 洗澡 → 宠物"_s;
        QTest::newRow("3 a name alone needs more than one pair")
            << QStringList{u"张小明|人情"_s} << u"张小红|/||商户消费|支出"_s << u"人情|待定"_s;
        QTest::newRow("3 the family's merchants of a kind beat the knowledge")
            << QStringList{u"瑞幸咖啡|娱乐"_s} << u"星巴克|/||商户消费|支出"_s << u"娱乐|相似记录: 咖啡茶饮 → 娱乐"_s;
        QTest::newRow("4 a known grocer beats the broad 日用百货")
            << QStringList() << u"叮咚买菜|/|日用百货||支出"_s << u"买菜|常见商户: 叮咚买菜 → 买菜"_s;
        QTest::newRow("5 the service's category beats the kind")
            << QStringList() << u"张三|/|宠物|转账|支出"_s << u"宠物|账单分类: 宠物 → 宠物"_s;
        QTest::newRow("5 the service's category read into the family's name")
            << QStringList() << u"某某|/|餐饮美食||支出"_s << u"吃饭|账单分类: 餐饮美食 → 吃饭"_s;
        QTest::newRow("6 the kind alone") << QStringList() << u"李四|/||转账|支出"_s << u"人情|交易类型: 转账 → 人情"_s;
        QTest::newRow("6 a red packet") << QStringList() << u"妈妈|/||微信红包（单发）|收入"_s
                                        << u"人情|交易类型: 微信红包 → 人情"_s;
        QTest::newRow("7 nothing known") << QStringList() << u"某某|/||商户消费|支出"_s << u"吃饭|待定"_s;
        QTest::newRow("7 a salary word on an expense is no salary")
            << QStringList() << u"某某|工资||商户消费|支出"_s << u"吃饭|待定"_s;
        QTest::newRow("7 a business suffix makes no two merchants alike")
            << QStringList{u"某某餐饮有限公司|吃饭"_s} << u"某某物流有限公司|/||商户消费|支出"_s << u"吃饭|待定"_s;
    }

    void ranking()
    {
        QFETCH(QStringList, history);
        QFETCH(QString, row);
        QFETCH(QString, proposed);
        const QStringList family{u"吃饭"_s, u"买菜"_s, u"交通"_s, u"孩子"_s, u"宠物"_s,
                                 u"房租"_s, u"人情"_s, u"娱乐"_s, u"工资"_s};
        std::vector<importrows::Row> rows{casesOf({row + u" => -"_s}).front().row};
        billcategories::propose(rows, family, historyOf(history));
        const importrows::Row& filed = rows.front();
        QCOMPARE(filed.category + u'|' + filed.categoryBasis
                     + (filed.categoryReason.isEmpty() ? QString() : u": "_s + filed.categoryReason),
                 proposed);
    }

    // Months of a family's own life, mostly small local merchants and people, each row labelled as
    // the family would file it before the proposer was run.
    void labelledMonths_data()
    {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QStringList>("rows");

        // Two months of history: the vegetable stall, the piano teacher, the dog's bath typed by hand.
        const QStringList withHistory{u"买菜"_s, u"吃饭"_s, u"孩子"_s, u"宠物"_s, u"老人"_s, u"车"_s, u"家居"_s,
                                      u"房租"_s, u"人情"_s, u"日用"_s, u"医疗"_s, u"交通"_s, u"通讯"_s, u"水电"_s};
        const QStringList history{
            u"王姐蔬菜摊|买菜|青菜土豆"_s, u"老陈猪肉铺|买菜|排骨"_s,   u"钢琴陈老师|孩子|钢琴课"_s,
            u"萌宠之家|宠物|猫粮"_s,       u"狗狗洗澡|宠物"_s,          u"护工张阿姨|老人|上门护理"_s,
            u"途虎养车|车|保养"_s,         u"小区停车费|车"_s,          u"房东李先生|房租|3月房租"_s,
            u"午饭|吃饭"_s,                u"晚饭|吃饭"_s,              u"国家电网|水电|电费"_s,
            u"中国移动|通讯|话费充值"_s,   u"永辉超市|日用|购物"_s,     u"社区医院|医疗|挂号"_s,
        };
        QTest::newRow("a family with history") << withHistory << history
            << QStringList{
                   u"王姐蔬菜摊|/||扫二维码付款|支出 => 买菜"_s,
                   u"李记水果店|/||扫二维码付款|支出 => 买菜"_s,
                   u"赵大姐菜店|/||扫二维码付款|支出 => 买菜"_s,
                   u"张师傅牛肉|/||扫二维码付款|支出 => 买菜"_s,
                   u"叮咚买菜|蔬菜订单|日用百货||支出 => 买菜"_s,
                   u"钱大妈|/||商户消费|支出 => 买菜"_s,
                   u"陈老师|钢琴课||转账|支出 => 孩子"_s,
                   u"刘老师|数学辅导||转账|支出 => 孩子"_s,
                   u"阳光舞蹈室|舞蹈课||商户消费|支出 => 孩子"_s,
                   u"实验小学|午托费||扫二维码付款|支出 => 孩子"_s,
                   u"小小画室|美术课||商户消费|支出 => 孩子"_s,
                   u"萌宠之家|猫砂||商户消费|支出 => 宠物"_s,
                   u"汪星人乐园|洗澡||扫二维码付款|支出 => 宠物"_s,
                   u"瑞鹏宠物医院|疫苗||商户消费|支出 => 宠物"_s,
                   u"毛球小铺|猫罐头||商户消费|支出 => 宠物"_s,
                   u"护工张阿姨|/||转账|支出 => 老人"_s,
                   u"安心护理站|上门护理||商户消费|支出 => 老人"_s,
                   u"福寿养老院|3月托养费||转账|支出 => 老人"_s,
                   u"途虎养车|机油更换||商户消费|支出 => 车"_s,
                   u"洁亮洗车|精洗||扫二维码付款|支出 => 车"_s,
                   u"中国石化|95号汽油||商户消费|支出 => 车"_s,
                   u"小区停车场|停车费||扫二维码付款|支出 => 车"_s,
                   u"美家窗帘店|窗帘定金||扫二维码付款|支出 => 家居"_s,
                   u"老王五金|水龙头||扫二维码付款|支出 => 家居"_s,
                   u"房东李先生|4月房租||转账|支出 => 房租"_s,
                   u"小美|/||微信红包|支出 => 人情"_s,
                   u"大伯|满月酒礼金||转账|支出 => 人情"_s,
                   u"兰州拉面|/||扫二维码付款|支出 => 吃饭"_s,
                   u"美团|美团外卖订单||商户消费|支出 => 吃饭"_s,
                   u"楼下早餐店|包子豆浆||扫二维码付款|支出 => 吃饭"_s,
                   u"国家电网|电费||商户消费|支出 => 水电"_s,
                   u"华润燃气|燃气费||商户消费|支出 => 水电"_s,
                   u"中国联通|话费充值||商户消费|支出 => 通讯"_s,
                   u"永辉超市|购物||商户消费|支出 => 日用"_s,
                   u"社区便利店|纸巾||扫二维码付款|支出 => 日用"_s,
                   u"同仁堂大药房|感冒药||商户消费|支出 => 医疗"_s,
                   u"社区医院|复诊||扫二维码付款|支出 => 医疗"_s,
                   u"滴滴出行|快车||商户消费|支出 => 交通"_s,
                   u"地铁|乘车码||商户消费|支出 => 交通"_s,
                   u"快乐理发|剪发||扫二维码付款|支出 => 日用"_s,
               };

        // A new family, its first bill, its own names for everything.
        const QStringList ownNames{u"菜钱"_s, u"下馆子"_s, u"娃"_s,     u"猫咪"_s, u"爸妈"_s,   u"养车"_s, u"装修"_s, u"房租"_s,
                                   u"红包"_s, u"生活用品"_s, u"看病"_s, u"出行"_s, u"话费"_s, u"水电费"_s, u"工资"_s};
        QTest::newRow("a new family with its own names") << ownNames << QStringList()
            << QStringList{
                   u"赵姐蔬菜|青菜||扫二维码付款|支出 => 菜钱"_s,
                   u"菜市场老李|猪肉||扫二维码付款|支出 => 菜钱"_s,
                   u"叮咚买菜|/|日用百货||支出 => 菜钱"_s,
                   u"朴朴超市|/||商户消费|支出 => 菜钱"_s,
                   u"东北饺子馆|/||扫二维码付款|支出 => 下馆子"_s,
                   u"海底捞|/||商户消费|支出 => 下馆子"_s,
                   u"饿了么|午餐||商户消费|支出 => 下馆子"_s,
                   u"喜茶|/||商户消费|支出 => 下馆子"_s,
                   u"王老师|钢琴课||转账|支出 => 娃"_s,
                   u"童趣乐高|乐高课||商户消费|支出 => 娃"_s,
                   u"孩子王|奶粉||商户消费|支出 => 娃"_s,
                   u"育才小学|校服||扫二维码付款|支出 => 娃"_s,
                   u"宠乐多|猫粮||商户消费|支出 => 猫咪"_s,
                   u"喵星球|猫砂||商户消费|支出 => 猫咪"_s,
                   u"某某|/|宠物||支出 => 猫咪"_s,
                   u"瑞鹏宠物医院|驱虫||商户消费|支出 => 猫咪"_s,
                   u"康乐居家养老|上门护理||转账|支出 => 爸妈"_s,
                   u"李护工|陪护费||转账|支出 => 爸妈"_s,
                   u"妈妈|/||转账|支出 => 爸妈"_s,
                   u"洁亮洗车|洗车||扫二维码付款|支出 => 养车"_s,
                   u"中国石油|92号汽油||商户消费|支出 => 养车"_s,
                   u"车管所|年检||商户消费|支出 => 养车"_s,
                   u"停车场|停车费||扫二维码付款|支出 => 养车"_s,
                   u"美家窗帘|窗帘定金||扫二维码付款|支出 => 装修"_s,
                   u"红星美凯龙|沙发||商户消费|支出 => 装修"_s,
                   u"王房东|3月房租||转账|支出 => 房租"_s,
                   u"张小明|/||微信红包|支出 => 红包"_s,
                   u"表哥|婚礼份子||转账|支出 => 红包"_s,
                   u"屈臣氏|洗发水||商户消费|支出 => 生活用品"_s,
                   u"小区便利店|纸巾||扫二维码付款|支出 => 生活用品"_s,
                   u"顺丰速运|运费||商户消费|支出 => 生活用品"_s,
                   u"益丰大药房|布洛芬||商户消费|支出 => 看病"_s,
                   u"市中医院|挂号费||商户消费|支出 => 看病"_s,
                   u"滴滴出行|快车||商户消费|支出 => 出行"_s,
                   u"哈啰|单车||商户消费|支出 => 出行"_s,
                   u"中国移动|话费充值||商户消费|支出 => 话费"_s,
                   u"国家电网|电费||商户消费|支出 => 水电费"_s,
                   u"自来水公司|水费||商户消费|支出 => 水电费"_s,
                   u"某某科技有限公司|3月工资||转账|收入 => 工资"_s,
                   u"幸福家政|保洁||扫二维码付款|支出 => 生活用品"_s,
               };
    }

    void labelledMonths()
    {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, history);
        QFETCH(QStringList, rows);
        const std::vector<Case> cases = casesOf(rows);
        std::vector<importrows::Row> bill;
        for (const Case& c : cases)
            bill.push_back(c.row);
        billcategories::propose(bill, categories, historyOf(history));
        int right = 0;
        QStringList wrong;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (bill[i].category == cases[i].expected && bill[i].categoryBasis != u"待定")
                ++right;
            else
                wrong.append(bill[i].counterparty + u": "_s + bill[i].category + u" ("_s + bill[i].categoryBasis + u' '
                             + bill[i].categoryReason + u"), labelled "_s + cases[i].expected);
        }
        qInfo("%s: %d of %d right", QTest::currentDataTag(), right, int(cases.size()));
        for (const QString& miss : wrong)
            qInfo("  wrong %s", qPrintable(miss));
        QVERIFY2(right >= 0.9 * double(cases.size()), qPrintable(wrong.join(u"; "_s)));
    }

    // A category nothing names is tied by the family's choice, its own words or its entries.
    void familyTeaching()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + u'/';
        const QStringList family{u"吃饭"_s, u"毛毛"_s, u"阿福"_s};
        const auto filedAs = [&](const QString& row, const QStringList& history) {
            std::vector<importrows::Row> rows{casesOf({row + u" => -"_s}).front().row};
            billcategories::propose(rows, family, historyOf(history), categoryteaching::read(folder));
            return rows.front().category + u'|' + rows.front().categoryBasis;
        };
        // Untaught, the dog's food is nobody's.
        QCOMPARE(filedAs(u"某某|狗粮||商户消费|支出"_s, {}), u"吃饭|待定"_s);
        // The entries filed under a category tie it: the cat's food went to 阿福 before.
        QCOMPARE(filedAs(u"某某|猫砂||商户消费|支出"_s, {u"喵喵屋|阿福|猫粮"_s}), u"阿福|备注"_s);

        // The family's choice in the category editor, kept beside the ledger; a second choice
        // replaces the first and the others stay.
        categoryteaching::choose(folder, u"毛毛"_s, u"娱乐"_s);
        categoryteaching::choose(folder, u"a=b"_s, u"车"_s);
        categoryteaching::choose(folder, u"毛毛"_s, u"宠物"_s);
        const categoryteaching::Teaching read = categoryteaching::read(folder);
        QCOMPARE(read.chosen.value(u"毛毛"_s), u"宠物"_s);
        QCOMPARE(read.chosen.value(u"a=b"_s), u"车"_s);
        QCOMPARE(filedAs(u"某某|狗粮||商户消费|支出"_s, {}), u"毛毛|备注"_s);
        // The choice beats what the entries say.
        QCOMPARE(filedAs(u"某某|狗粮||商户消费|支出"_s, {u"喵喵屋|阿福|猫粮"_s}), u"毛毛|备注"_s);

        // The family's own words: a new concept named as its category, and a word for a known one.
        const auto writeWords = [&](const QByteArray& text) {
            QFile file(folder + categoryteaching::wordsFileName());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        };
        writeWords(u"# 我家的词\n[阿福]\n词: 遛弯 狗绳子\n[宠物]\n词: 毛毛的\n"_s.toUtf8());
        QCOMPARE(filedAs(u"小区门口|遛弯||转账|支出"_s, {}), u"阿福|备注"_s);
        QCOMPARE(filedAs(u"某某|毛毛的零食||转账|支出"_s, {}), u"毛毛|备注"_s);

        // A line the program cannot read is named, file and line.
        writeWords(u"[阿福]\n遛弯\n"_s.toUtf8());
        try {
            categoryteaching::read(folder);
            QFAIL("a line without a colon was taken");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(), u"类别词语.txt 第 2 行无法识别: 遛弯"_s);
        }
        writeWords(u"[阿福]\n上级: 不存在\n"_s.toUtf8());
        QVERIFY_THROWS_EXCEPTION(platform::Error, categoryteaching::read(folder));
    }

    // Every word of the shipped file stands under exactly one concept, finding it in a text gives
    // that concept, and every broader concept named is known.
    void knowledgeWordsHaveOnePurpose()
    {
        const categoryproposer::Knowledge& knowledge = categoryproposer::shippedKnowledge();
        QVERIFY(knowledge.purposes.size() >= 55);
        QHash<QString, QSet<QString>> purposesOf;
        for (const auto& purpose : knowledge.purposes) {
            for (const QString& name : purpose.names)
                purposesOf[name].insert(purpose.name);
        }
        for (const auto& word : knowledge.words)
            purposesOf[word.text].insert(knowledge.purposes[std::size_t(word.purpose)].name);
        for (auto i = knowledge.billWords.cbegin(); i != knowledge.billWords.cend(); ++i)
            purposesOf[i.key()].insert(i.value().purpose < 0 ? u"(看商品)"_s
                                                             : knowledge.purposes[std::size_t(i.value().purpose)].name);

        QStringList wrong;
        for (auto i = purposesOf.cbegin(); i != purposesOf.cend(); ++i) {
            if (i.key().isEmpty() || i.value().size() != 1)
                wrong.append(u"\""_s + i.key() + u"\": "_s + QStringList(i.value().values()).join(u", "_s));
        }
        for (const auto& word : knowledge.words) {
            const auto found = knowledge.longestWordIn(word.text);
            if (!found || knowledge.words[std::size_t(*found)].purpose != word.purpose)
                wrong.append(u"\""_s + word.text + u"\" is not found as its own concept"_s);
        }
        for (const QString& generic : knowledge.generic) {
            if (purposesOf.contains(generic))
                wrong.append(u"\""_s + generic + u"\" is a word of every business and of a concept"_s);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // A bill's text holding two words of one length for two purposes is read by the one it
    // says first, the same in every run.
    void billWordsOfOneLengthTieToTheFirst()
    {
        const auto knowledge
            = categoryproposer::parseKnowledge(u"[餐饮]\n账单: 美食服务\n[交通]\n账单: 出行服务\n"_s);
        const categoryproposer::Training nothing(2);
        const categoryproposer::Proposer proposer({u"餐饮"_s, u"交通"_s}, nothing, knowledge);
        for (const auto& [said, expected] : {std::pair{u"美食服务及出行服务"_s, u"餐饮"_s}, std::pair{u"出行服务及美食服务"_s, u"交通"_s}}) {
            const auto ranked = proposer.rank({u"某某"_s, QString(), said, QString(), false});
            QVERIFY(!ranked.empty());
            QCOMPARE(ranked.front().category + u'|' + ranked.front().basis, expected + u"|账单分类"_s);
            QCOMPARE(ranked.front().reason, (said.startsWith(u"美食"_s) ? u"美食服务 → "_s : u"出行服务 → "_s) + expected);
        }
    }

    void knowledgeFileErrorsNameTheLine()
    {
        try {
            categoryproposer::parseKnowledge(u"# note\n[餐饮]\n快餐 麦当劳\n"_s);
            QFAIL("a line without a colon was taken");
        } catch (const platform::Error& e) {
            QCOMPARE(e.message(), u"常见商户资料第 3 行无法识别: 快餐 麦当劳"_s);
        }
        const auto knowledge = categoryproposer::parseKnowledge(u"[工资]\n收支: 收入\n工资: 代发\n"_s);
        QVERIFY(knowledge.purposes.front().incomeOnly);
    }
};

QTEST_GUILESS_MAIN(TestCategoryProposer)
#include "test_categoryproposer.moc"
