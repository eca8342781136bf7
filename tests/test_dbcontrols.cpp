// The data-aware controls and the length-limited memo of the platform layer, on a real ledger.
#include "statementwriter.h"
#include "testcore.h"

#include "platform/core/dataset.h"
#include "platform/core/sqlite.h"
#include "platform/core/utf8list.h"
#include "platform/widgets/dbcontrols.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Types as a user with an input method does: keys for ASCII and Enter, the input method's
// commits for Chinese and emoji (a path of its own that the memo's limit must stop too).
void typeWithInputMethod(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c.unicode() >= 32 && c.unicode() < 127) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            // A character outside the BMP is two UTF-16 units and goes in one commit, so an emoji
            // is never sent as half a pair.
            const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QInputMethodEvent commit;
            commit.setCommitString(text.mid(i, units));
            QApplication::sendEvent(widget, &commit);
            // Skips the low surrogate already committed with its high one.
            i += units - 1;
        }
    }
}

// Column names of the data table; in folder.entries() the category is at index 1 and the remark at
// index 5.
const QString kName = QStringLiteral("项目名称");
const QString kCategory = QStringLiteral("项目类别");
const QString kRemark = QStringLiteral("项目备注");

// A ledger opened through its own connection, its whole table in one dataset.
struct Ledger {
    // Members are built in declaration order, and the writer takes the database and the data
    // source takes the query, so each must stay declared after what it is given.
    fixture::ProgramFolder folder;
    platform::Database db;
    fixture::StatementWriter writer{db};
    platform::Dataset query{QStringLiteral("ADOQuery1")};
    platform::DataSource source{&query};

    Ledger()
    {
        // Row 0 has a remark with a line break, row 1 an empty remark and row 2 a one-word remark;
        // the tests move between these rows.
        folder.createLedger({
            {QStringLiteral("大米"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/1"), QStringLiteral("支出"),
             QStringLiteral("120"), QStringLiteral("十斤\n新米")},
            {QStringLiteral("工资"), QStringLiteral("工资收入"), QStringLiteral("2026/12/5"), QStringLiteral("收入"),
             QStringLiteral("8000"), QString()},
            {QStringLiteral("水果"), QStringLiteral("家庭支出"), QStringLiteral("2026/11/28"), QStringLiteral("支出"),
             QStringLiteral("35"), QStringLiteral("苹果")},
        });
        db.openExisting(folder.ledgerPath());
        query.setDatabase(&db);
        query.setWriter(&writer);
        query.setSelect(QStringLiteral("data"));
        // Opened last, once the dataset has its database, writer and table.
        query.open();
    }
};

// One bound control of each kind, reached through what they have in common.
struct Bound {
    // Owns the control; the lambdas hold raw pointers into it and are valid only while it lives.
    std::unique_ptr<QWidget> widget;
    // Where keys and commits go: the combo's line edit, the control itself for the others.
    QWidget* typingTarget = nullptr;
    std::function<QString()> text;
    std::function<bool()> readOnly;
    std::function<void()> toEnd;
};

// Any kind other than "edit" or "combo" gives a memo. Here the field is set before the source;
// some tests below set them the other way round, so both orders are exercised.
Bound makeBound(const QString& kind, platform::DataSource* source, const QString& field)
{
    Bound b;
    if (kind == QLatin1String("edit")) {
        auto* edit = new platform::DbLineEdit;
        edit->setDataField(field);
        edit->setDataSource(source);
        b.widget.reset(edit);
        b.typingTarget = edit;
        b.text = [edit] { return edit->text(); };
        b.readOnly = [edit] { return edit->isReadOnly(); };
        // false moves the cursor to the end without selecting, so typing appends.
        b.toEnd = [edit] { edit->end(false); };
    } else if (kind == QLatin1String("combo")) {
        auto* combo = new platform::DbComboBox;
        // Items are added before binding; the bound field's text may be absent from them.
        combo->addItems({QStringLiteral("家庭支出"), QStringLiteral("其他")});
        combo->setDataField(field);
        combo->setDataSource(source);
        b.widget.reset(combo);
        b.typingTarget = combo->lineEdit();
        b.text = [combo] { return combo->currentText(); };
        b.readOnly = [combo] { return combo->lineEdit()->isReadOnly(); };
        b.toEnd = [combo] { combo->lineEdit()->end(false); };
    } else {
        auto* memo = new platform::DbMemo;
        memo->setDataField(field);
        memo->setDataSource(source);
        b.widget.reset(memo);
        b.typingTarget = memo;
        b.text = [memo] { return memo->toPlainText(); };
        b.readOnly = [memo] { return memo->isReadOnly(); };
        b.toEnd = [memo] { memo->moveCursor(QTextCursor::End); };
    }
    return b;
}

// Shared by the tests that run once on each of the three control kinds.
void addControlKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("line edit") << "edit";
    QTest::newRow("combo box") << "combo";
    QTest::newRow("memo") << "memo";
}

} // namespace

class TestDbControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void controlFollowsTheRow_data() { addControlKinds(); }
    void controlFollowsTheRow()
    {
        QFETCH(QString, kind);
        Ledger ledger;
        const Bound bound = makeBound(kind, &ledger.source, kRemark);
        QSignalSpy changed(bound.widget.get(), SIGNAL(changed()));

        QCOMPARE(bound.text(), QStringLiteral("十斤\n新米"));
        QVERIFY(!bound.readOnly());
        // Row 2's remark shows after the move, and row 1's empty remark clears the control.
        ledger.query.moveTo(2);
        QCOMPARE(bound.text(), QStringLiteral("苹果"));
        ledger.query.moveTo(1);
        QCOMPARE(bound.text(), QString());

        // Another writer's change of the row shows at once.
        ledger.query.edit();
        ledger.query.setFieldByName(kRemark, QStringLiteral("年终"));
        QCOMPARE(bound.text(), QStringLiteral("年终"));
        ledger.query.cancel();
        QCOMPARE(bound.text(), QString());

        // With the dataset closed the control is empty and read-only, and typing into it changes
        // nothing.
        ledger.query.close();
        QCOMPARE(bound.text(), QString());
        QVERIFY(bound.readOnly());
        typeWithInputMethod(bound.typingTarget, QStringLiteral("x"));
        QCOMPARE(bound.text(), QString());

        ledger.query.open();
        QCOMPARE(bound.text(), QStringLiteral("十斤\n新米"));
        QVERIFY(!bound.readOnly());
        // Taking texts from the row is never a change.
        QCOMPARE(changed.count(), 0);
        // All of the above only showed rows, so the dataset never left browse state.
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Browse);
    }

    void typingEditsTheRowAndMovingPostsIt_data() { addControlKinds(); }
    void typingEditsTheRowAndMovingPostsIt()
    {
        QFETCH(QString, kind);
        Ledger ledger;
        const Bound bound = makeBound(kind, &ledger.source, kCategory);
        QSignalSpy changed(bound.widget.get(), SIGNAL(changed()));
        ledger.query.moveTo(1);

        bound.toEnd();
        // Two Chinese characters arrive as two commits, hence two change signals.
        typeWithInputMethod(bound.typingTarget, QStringLiteral("副业"));
        QCOMPARE(bound.text(), QStringLiteral("工资收入副业"));
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Edit);
        QCOMPARE(ledger.query.fieldByName(kCategory), QStringLiteral("工资收入副业"));
        QCOMPARE(changed.count(), 2);
        // The dataset holds the edit, but the store keeps the old category until the row is
        // posted.
        QCOMPARE(ledger.folder.entries().at(1).at(1), QStringLiteral("工资收入"));

        // Moving to another row posts the edited one, so the store now has the new text.
        ledger.query.moveTo(0);
        QCOMPARE(bound.text(), QStringLiteral("家庭支出"));
        QCOMPARE(ledger.folder.entries().at(1).at(1), QStringLiteral("工资收入副业"));

        // Reloading drops a change that was not posted, and the control shows the stored text.
        bound.toEnd();
        typeWithInputMethod(bound.typingTarget, QStringLiteral("z"));
        QCOMPARE(changed.count(), 3);
        // Reopening reloads the rows, dropping the unposted "z" both from the dataset and from the
        // control.
        ledger.query.open();
        QCOMPARE(bound.text(), QStringLiteral("家庭支出"));
        QCOMPARE(ledger.folder.entries().at(0).at(1), QStringLiteral("家庭支出"));
    }

    void memoStoresLineBreaks()
    {
        Ledger ledger;
        platform::DbMemo memo;
        memo.setDataSource(&ledger.source);
        memo.setDataField(kRemark);
        ledger.query.moveTo(1);
        // Enter keys become line breaks; the quotes and percent sign are plain characters and the
        // emoji comes in one commit.
        typeWithInputMethod(&memo, QStringLiteral("第一行\n50% \"好\"\n😀"));
        QCOMPARE(ledger.query.fieldByName(kRemark), QStringLiteral("第一行\n50% \"好\"\n😀"));
        ledger.query.post();
        // The stored remark keeps the line breaks and special characters exactly as typed.
        QCOMPARE(ledger.folder.entries().at(1).at(5), QStringLiteral("第一行\n50% \"好\"\n😀"));
    }

    void comboPickWritesTheItem()
    {
        Ledger ledger;
        const Bound bound = makeBound(QStringLiteral("combo"), &ledger.source, kCategory);
        auto* combo = static_cast<platform::DbComboBox*>(bound.widget.get());
        QSignalSpy changed(combo, SIGNAL(changed()));
        // With no completer and a NoInsert policy, typing can neither complete to nor add an item.
        QVERIFY(!combo->completer());
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);

        // The arrow key picks the item after the shown one.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QStringLiteral("其他"));
        QCOMPARE(ledger.query.fieldByName(kCategory), QStringLiteral("其他"));
        QCOMPARE(changed.count(), 1);

        // Enter on a text already in the row is no change.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        // Enter on text already in the row sends no change signal and adds no item.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(combo->count(), 2);
    }

    void comboItemRebuildKeepsTheRowText_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("value among the items") << QStringList{QStringLiteral("工资收入"), QStringLiteral("家庭支出")};
        QTest::newRow("value not among them") << QStringList{QStringLiteral("甲"), QStringLiteral("乙")};
        QTest::newRow("no items") << QStringList{};
    }
    void comboItemRebuildKeepsTheRowText()
    {
        QFETCH(QStringList, items);
        Ledger ledger;
        // Row 2's category is 家庭支出, which is not among the old items.
        ledger.query.moveTo(2);
        platform::DbComboBox combo;
        combo.setDataSource(&ledger.source);
        combo.setDataField(kCategory);
        combo.addItems({QStringLiteral("旧一"), QStringLiteral("旧二")});
        QSignalSpy changed(&combo, SIGNAL(changed()));
        QCOMPARE(combo.currentText(), QStringLiteral("家庭支出"));

        // Clearing, adding, renaming and removing items must each leave the row's text showing and
        // never edit the row.
        combo.clear();
        QCOMPARE(combo.currentText(), QStringLiteral("家庭支出"));
        for (const QString& item : items) {
            combo.addItem(item);
            QCOMPARE(combo.currentText(), QStringLiteral("家庭支出"));
        }
        // Guarded because an empty list has no item 0 to rename or remove.
        if (!items.isEmpty()) {
            combo.setItemText(0, QStringLiteral("改名"));
            combo.removeItem(0);
        }
        QCOMPARE(combo.currentText(), QStringLiteral("家庭支出"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Browse);
        QVERIFY(!ledger.query.isModified());
    }

    void withoutAutoEditTypingIsRefused()
    {
        Ledger ledger;
        // Without auto edit the control is read-only in browse state, and typing cannot put the
        // row into edit.
        ledger.source.setAutoEdit(false);
        platform::DbLineEdit edit;
        edit.setDataSource(&ledger.source);
        edit.setDataField(kName);
        QSignalSpy changed(&edit, SIGNAL(changed()));
        QVERIFY(edit.isReadOnly());
        typeWithInputMethod(&edit, QStringLiteral("x"));
        QCOMPARE(edit.text(), QStringLiteral("大米"));
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Browse);

        // Once the row is in edit state the control takes typing.
        ledger.query.edit();
        // Once the dataset is in edit state, the same control becomes writable and sends one
        // change for the typed key.
        QVERIFY(!edit.isReadOnly());
        typeWithInputMethod(&edit, QStringLiteral("x"));
        QCOMPARE(ledger.query.fieldByName(kName), QStringLiteral("大米x"));
        QCOMPARE(changed.count(), 1);
    }

    void unknownFieldIsReadOnly()
    {
        Ledger ledger;
        platform::DbLineEdit edit;
        edit.setDataSource(&ledger.source);
        // A field the table lacks leaves the control empty and read-only, and typing never starts
        // an edit.
        edit.setDataField(QStringLiteral("没有这列"));
        QVERIFY(edit.isReadOnly());
        QCOMPARE(edit.text(), QString());
        typeWithInputMethod(&edit, QStringLiteral("x"));
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Browse);
    }

    void memoLimitStopsGrowth()
    {
        platform::MemoEdit memo;
        memo.setMaxLength(5);
        // The limit counts UTF-16 units: "abc备注" is 5, so "xyz" is dropped.
        typeWithInputMethod(&memo, QStringLiteral("abc备注xyz"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("abc备注"));

        // A line break counts as one; typing over a selection replaces it within the limit.
        memo.selectAll();
        // The selection is replaced, and "a\nbcd" is 5 units with the line break counted as one,
        // so "ef" is dropped.
        typeWithInputMethod(&memo, QStringLiteral("a\nbcdef"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\nbcd"));
        QTest::keyClick(&memo, Qt::Key_Backspace);
        // "a\nbc" is 4 units and the emoji is 2, making 6, so the emoji is refused whole.
        typeWithInputMethod(&memo, QStringLiteral("😀"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\nbc"));
        QTest::keyClick(&memo, Qt::Key_Backspace);
        // After another Backspace, "a\nb" is 3 units, and 3 plus 2 fits exactly at 5.
        typeWithInputMethod(&memo, QStringLiteral("😀"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("a\nb😀"));

        // Pasting and dropping insert only the part that fits, not half a character.
        memo.setPlainText(QStringLiteral("abc"));
        memo.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("d😀e"));
        // "d" brings the text to 4; the emoji would make 6, so the paste stops there, and the "e"
        // after it is not inserted either.
        memo.paste();
        QCOMPARE(memo.toPlainText(), QStringLiteral("abcd"));
        // A pasted Windows line break is one unit, as the memo holds it.
        memo.setPlainText(QStringLiteral("ab"));
        memo.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("\r\nXYZ"));
        // "ab" plus the CRLF counted as one unit makes 3, so "X" and "Y" fit and "Z" does not.
        memo.paste();
        QCOMPARE(memo.toPlainText(), QStringLiteral("ab\nXY"));
    }

    void memoShowsLongerTextWhole()
    {
        platform::MemoEdit memo;
        memo.setMaxLength(5);
        const QString longer = QStringLiteral("一二三四五六七\n八");
        // Set from code, 9 units against a limit of 5, and kept whole: the limit only stops
        // growth.
        memo.setPlainText(longer);
        QCOMPARE(memo.toPlainText(), longer);
        memo.moveCursor(QTextCursor::End);
        typeWithInputMethod(&memo, QStringLiteral("x九"));
        QCOMPARE(memo.toPlainText(), longer);
        // Deleting still works, and the text may not grow back past the limit.
        QTest::keyClick(&memo, Qt::Key_Backspace);
        // Backspace brings it to 8 units, still over 5, so the next "x" is refused too.
        QCOMPARE(memo.toPlainText(), longer.left(longer.size() - 1));
        typeWithInputMethod(&memo, QStringLiteral("x"));
        QCOMPARE(memo.toPlainText(), longer.left(longer.size() - 1));
    }

    void boundMemoShowsLongRemarkUnchanged()
    {
        Ledger ledger;
        // 300 characters plus a 3-character last line, longer than the memo's limit of 225.
        const QString remark = QString(QStringLiteral("很长的备注")).repeated(60) + QStringLiteral("\n末行");
        ledger.folder.exec(QStringLiteral("UPDATE data SET 项目备注 = ? WHERE 项目名称 = '工资'"), {remark});
        // Reopened so the dataset reads the remark written straight to the store.
        ledger.query.open();
        platform::DbMemo memo;
        memo.setMaxLength(225);
        memo.setDataSource(&ledger.source);
        memo.setDataField(kRemark);
        QSignalSpy changed(&memo, SIGNAL(changed()));
        ledger.query.moveTo(1);
        QCOMPARE(memo.toPlainText(), remark);
        memo.moveCursor(QTextCursor::End);
        typeWithInputMethod(&memo, QStringLiteral("x"));
        // Typing is refused, so no change is sent and the row never enters edit state.
        QCOMPARE(memo.toPlainText(), remark);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ledger.query.state(), platform::Dataset::State::Browse);

        ledger.query.moveTo(0);
        ledger.query.moveTo(1);
        QCOMPARE(memo.toPlainText(), remark);
        // Leaving the row and coming back neither cuts the remark in the control nor writes a
        // shorter one to the store.
        QCOMPARE(ledger.folder.entries().at(1).at(5), remark);
    }

    // A list box's texts after appends, inserts and removals anywhere are exactly those put there,
    // and a copy taken on the way keeps the texts of then.
    void listTextsFollowEveryChange()
    {
        // A fixed seed makes the 3,000 steps the same on every run; below(n) gives 0 to n-1.
        std::mt19937 random(20261217u);
        const auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        platform::Utf8List list;
        std::vector<std::string> expected;
        platform::Utf8List copy;
        std::vector<std::string> expectedCopy;
        const auto same = [](const platform::Utf8List& texts, const std::vector<std::string>& wanted) {
            if (texts.size() != int(wanted.size()))
                return false;
            for (int i = 0; i < texts.size(); ++i) {
                if (texts.at(i) != wanted[std::size_t(i)])
                    return false;
            }
            return true;
        };
        for (int step = 0; step < 3000; ++step) {
            // Mostly amounts; now and then a text long enough to need two length bytes.
            const std::string text(std::size_t(below(7) == 0 ? 100 + below(300) : below(6)), char('0' + below(10)));
            const int size = int(expected.size());
            // Half the steps append; a quarter insert anywhere, where an index equal to the size
            // is the end; a quarter erase, skipped on an empty list.
            switch (below(4)) {
            case 0:
            case 1:
                list.append(text);
                expected.push_back(text);
                break;
            case 2: {
                const int at = below(size + 1);
                list.insert(at, text);
                expected.insert(expected.begin() + at, text);
                break;
            }
            default:
                if (size > 0) {
                    const int at = below(size);
                    list.erase(at);
                    expected.erase(expected.begin() + at);
                }
            }
            // The copy is taken halfway, and the 1,500 steps after it must not change it.
            if (step == 1500) {
                copy = list;
                expectedCopy = expected;
            }
            if (step % 100 == 0)
                QVERIFY2(same(list, expected), qPrintable(QString::number(step)));
        }
        QVERIFY(same(list, expected));
        QVERIFY(same(copy, expectedCopy));
        // Built from the expected texts by appends alone, it must compare equal to the list built
        // through inserts and erases.
        platform::Utf8List rebuilt;
        for (const std::string& text : expected)
            rebuilt.append(text);
        QVERIFY(rebuilt == list);
        QVERIFY(rebuilt != copy);
    }
};

// Controls and the clipboard need a GUI application.
QTEST_MAIN(TestDbControls)
#include "test_dbcontrols.moc"
