// The category list (XMLB.txt) on computers that share a ledger: shared whole, its empty lines and
// its order too, so that every computer shows the same list.
#include "synccomputer.h"
#include "testcore.h"

#include "platform/core/textfile.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <vector>

using synctest::Computer;
using synctest::temporaryTemplate;

namespace {

QString listPath(const Computer& computer)
{
    return computer.dir.filePath(QStringLiteral("XMLB.txt"));
}

QStringList listOf(const Computer& computer)
{
    return platform::readTextLines(listPath(computer)).lines;
}

// The family edits the list in the category editor. The engine notices an edit by the file's time
// and size, to the millisecond: a person never edits twice within one.
void writeList(const Computer& computer, const QStringList& lines)
{
    QThread::msleep(2);
    platform::writeTextLines(listPath(computer), lines, platform::TextEncoding::Utf8);
}

// One edit as a family makes them: a category or an empty line put in anywhere, a line removed,
// a line moved.
QStringList edited(QStringList lines, QRandomGenerator& random)
{
    static const QStringList pool{QStringLiteral("餐饮"), QStringLiteral("交通"), QStringLiteral("日用"),
                                  QStringLiteral("医疗"), QStringLiteral("教育"), QStringLiteral("旅游"),
                                  QStringLiteral("工资收入"), QString()};
    const int kind = lines.size() < 2 ? 0 : int(random.bounded(3));
    if (kind == 0) {
        lines.insert(qsizetype(random.bounded(int(lines.size()) + 1)), pool.at(random.bounded(int(pool.size()))));
    } else if (kind == 1) {
        lines.removeAt(qsizetype(random.bounded(int(lines.size()))));
    } else {
        const QString line = lines.takeAt(qsizetype(random.bounded(int(lines.size()))));
        lines.insert(qsizetype(random.bounded(int(lines.size()) + 1)), line);
    }
    return lines;
}

} // namespace

class TestCategorySync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    // Edits made one after another, anywhere: once every computer has synced, each shows exactly
    // the list as last edited, with its empty lines, its repeated lines and its order.
    void everyEditReachesEveryComputerWhole()
    {
        QTemporaryDir shared(temporaryTemplate());
        std::vector<std::unique_ptr<Computer>> family;
        for (const char* name : {"客厅", "笔记本", "书房"})
            family.push_back(std::make_unique<Computer>(QString::fromUtf8(name), shared.path()));
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        QStringList model{QStringLiteral("餐饮"), QString(), QStringLiteral("交通")};
        std::size_t editor = 0;
        for (int step = 0; step < 30; ++step) {
            if (step > 0) {
                editor = random.bounded(quint32(family.size()));
                model = edited(listOf(*family[editor]), random);
            }
            writeList(*family[editor], model);
            family[editor]->sync();
            for (const auto& computer : family)
                computer->sync();
            for (const auto& computer : family)
                QVERIFY2(listOf(*computer) == model,
                         qPrintable(QStringLiteral("seed %1, step %2, %3: %4 instead of %5")
                                        .arg(QString::number(seed), QString::number(step), computer->name,
                                             listOf(*computer).join(u'|'), model.join(u'|'))));
        }
    }

    // Two computers edit at once: both end with the same list; a category added on one and one
    // removed on the other both hold.
    void editsAtOnceEndAlike()
    {
        QTemporaryDir shared(temporaryTemplate());
        Computer livingRoom(QStringLiteral("客厅"), shared.path());
        Computer laptop(QStringLiteral("笔记本"), shared.path());
        writeList(livingRoom, {QStringLiteral("餐饮"), QStringLiteral("交通"), QString(), QStringLiteral("日用")});
        livingRoom.sync();
        laptop.sync();
        QCOMPARE(listOf(laptop), listOf(livingRoom));

        writeList(livingRoom, {QStringLiteral("餐饮"), QStringLiteral("交通"), QString(), QStringLiteral("日用"),
                               QStringLiteral("旅游")});
        writeList(laptop, {QStringLiteral("日用"), QStringLiteral("餐饮"), QString(), QString()}); // 交通 removed
        for (int pass = 0; pass < 2; ++pass) {
            livingRoom.sync();
            laptop.sync();
        }
        QCOMPARE(listOf(livingRoom), listOf(laptop));
        QVERIFY(listOf(laptop).contains(QStringLiteral("旅游")));
        QVERIFY(!listOf(laptop).contains(QStringLiteral("交通")));
        QCOMPARE(listOf(laptop).count(QStringLiteral("餐饮")), 1);
    }
};

QTEST_GUILESS_MAIN(TestCategorySync)
#include "test_categorysync.moc"
