// Dates in one form on every computer: under any locale of the computer the date picker, the
// clock, the backup name and a new entry's date take the form yyyy/M/d; dates that another locale
// stored earlier are read back where they allow one reading only, converted after a question in one
// write that Ctrl+Z takes back, and the others listed.
#include "fixture.h"

#include "ledger/ledgerdates.h"
#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"

#include "platform/widgets/dialogs.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using fixture::Entry;
using fixture::Program;

namespace {

// The form written out by hand, not by the code under test.
QString ledgerForm(const QDate& date)
{
    // For 5 March 2026 this gives "2026/3/5", with no leading zeros.
    return QString::number(date.year()) + u'/' + QString::number(date.month()) + u'/' + QString::number(date.day());
}

Entry entryOn(const QString& name, const QString& date)
{
    // Only the name and the date text vary; the date is stored exactly as given, so tests can
    // plant dates in other locales' forms.
    return {name, QStringLiteral("家庭支出"), date, QStringLiteral("支出"), QStringLiteral("10"), QString()};
}

QList<QStringList> dates(const fixture::ProgramFolder& folder)
{
    // Ordered by 编号 so the rows come back in the order they were added and can be compared with
    // literal lists.
    return folder.query(QStringLiteral("SELECT 项目名称, 时间日期 FROM data ORDER BY 编号"));
}

// Closes the program's windows and starts them again on the same folder, as a second start does.
void restart(Program& program)
{
    // The old windows are destroyed before the new set is built, so the two never exist at once.
    program.windows.reset();
    program.windows = std::make_unique<WindowSet>();
    Form1->show();
    // Later clicks and key presses need the window on screen, so the test stops here if it never
    // appears.
    fixture::require(QTest::qWaitForWindowExposed(Form1), QStringLiteral("the main window was never shown"));
}

} // namespace

// Every test builds a Program on a folder and checks dates through the windows and the stored
// table.
class TestDateForm : public QObject {
    Q_OBJECT
private slots:
    // Sets the application up once, before any test makes windows.
    void initTestCase() { fixture::initApplication(); }
    // Each test may set another locale; the next one starts as the others do.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void oneFormUnderEveryLocale_data()
    {
        // C, US English and German each write dates in a different order and form of their own.
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C.UTF-8") << QLocale::c();
        QTest::newRow("en_US.UTF-8") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE.UTF-8") << QLocale(QLocale::German, QLocale::Germany);
    }

    void oneFormUnderEveryLocale()
    {
        QFETCH(QLocale, locale);
        // Set before the Program is made so every window built for it sees this locale.
        QLocale::setDefault(locale);
        Program program(QList<Entry>{});
        const QDate today = QDate::currentDate();

        QCOMPARE(Form1->ui->DateTimePicker1->text(), ledgerForm(today));
        Form1->ui->DateTimePicker1->setDate(QDate(2026, 3, 5));
        QCOMPARE(Form1->ui->EditDate->text(), QStringLiteral("2026/3/5"));

        // Calls the timer's handler directly instead of waiting for the timer to fire.
        Form1->TimerTimer();
        const QString clock = Form1->panelText(0);
        // The date is read again rather than taken from today, so the check also holds when the
        // test runs across midnight.
        QVERIFY2(QRegularExpression(QStringLiteral("^今天是") + QRegularExpression::escape(ledgerForm(QDate::currentDate()))
                                    + QStringLiteral(" \\d{2}:\\d{2}:\\d{2}$"))
                     .match(clock)
                     .hasMatch(),
                 qPrintable(clock));
        QCOMPARE(Form1->ui->EditDATABAKNAME->text(), ledgerForm(QDate::currentDate()) + QStringLiteral("_BAK_"));

        QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
        const Ui::TForm2& ui = *Form2->ui;
        fixture::typeText(ui.ComboBoxxiangmu->lineEdit(), QStringLiteral("午饭"));
        fixture::typeText(ui.ComboBoxxiangmuleibie->lineEdit(), QStringLiteral("家庭支出"));
        ui.ComboBoxzhichushouru->setEditText(QStringLiteral("支出"));
        ui.ComboBoxjine->setEditText(QStringLiteral("25"));
        QTest::mouseClick(ui.Buttonaddinfo, Qt::LeftButton);
        // No message box may appear while adding; a failure prints the texts of those that did.
        QVERIFY2(program.boxes.shown().isEmpty(), qPrintable(program.boxes.texts().join(u'\n')));
        QCOMPARE(dates(program.folder), QList<QStringList>({{QStringLiteral("午饭"), ledgerForm(today)}}));
    }

    void oldFormsReadAsOneDateOrNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected"); // invalid: no one date
        const QDate day(2026, 12, 18);
        // The reader is anchored to 18 December 2026; the anchor decides two-digit years, so
        // "12/18/99" is 1999 rather than a 2099 far ahead of it.
        QTest::newRow("C") << QStringLiteral("18 Dec 2026") << day;
        QTest::newRow("en_US") << QStringLiteral("12/18/26") << day;
        QTest::newRow("de_DE") << QStringLiteral("18.12.26") << day;
        QTest::newRow("ISO") << QStringLiteral("2026-12-18") << day;
        QTest::newRow("the ledger's form with spaces") << QStringLiteral(" 2026/12/18\t") << day;
        QTest::newRow("a two-digit year far ahead is of the last century") << QStringLiteral("12/18/99") << QDate(1999, 12, 18);
        // "12/11/26" could be 11 December or 12 November, so it gives no date.
        QTest::newRow("month and day either way") << QStringLiteral("12/11/26") << QDate();
        QTest::newRow("no date") << QStringLiteral("上周五") << QDate();
        QTest::newRow("no such day") << QStringLiteral("2026/2/30") << QDate();
    }

    void oldFormsReadAsOneDateOrNone()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        const ledgerdates::OldDateReader reader(QDate(2026, 12, 18));
        // value_or maps "no date" to an invalid QDate, so one column can hold both outcomes.
        QCOMPARE(reader.read(text).value_or(QDate()), expected);
    }

    void ledgerFormIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("inForm");
        QTest::newRow("one-digit month and day") << QByteArray("2026/1/5") << true;
        QTest::newRow("two digits") << QByteArray("2026/12/18") << true;
        // The check is strict: a leading zero, a day that does not exist (2026 is not a leap year)
        // or a surrounding space puts the text out of the form, so a spaced date that the reader
        // accepts still counts as one to convert.
        QTest::newRow("a leading zero") << QByteArray("2026/01/05") << false;
        QTest::newRow("no such day") << QByteArray("2026/2/29") << false;
        QTest::newRow("a space") << QByteArray("2026/12/18 ") << false;
        QTest::newRow("three parts of another form") << QByteArray("12/18/26") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void ledgerFormIsLeftAlone()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, inForm);
        // The check takes raw bytes as a string_view; the empty QByteArray gives a view of size
        // zero.
        QCOMPARE(ledgerdates::inLedgerForm(std::string_view(text.constData(), std::size_t(text.size()))), inForm);
    }

    void oldDatesConvertedAfterTheQuestion()
    {
        // 大米 is already in the ledger's form, 电费 and 水果 have one reading, 话费 and 备用 have none, and
        // the empty date of 待定 is counted in neither group of the question.
        const QList<Entry> entries{entryOn(QStringLiteral("大米"), QStringLiteral("2026/12/1")),
                                   entryOn(QStringLiteral("电费"), QStringLiteral("18 Dec 2026")),
                                   entryOn(QStringLiteral("水果"), QStringLiteral("12/18/26")),
                                   entryOn(QStringLiteral("话费"), QStringLiteral("12/11/26")),
                                   entryOn(QStringLiteral("备用"), QStringLiteral("上周五")),
                                   entryOn(QStringLiteral("待定"), QString())};
        Program program(entries);
        const QList<QStringList> before = dates(program.folder);

        // Asked at the start; "No" leaves every date as it was.
        QCOMPARE(program.boxes.shown().size(), 1);
        // Kept so the question at the next start can be compared with this one.
        const platform::BoxRequest box = program.boxes.shown().first();
        QCOMPARE(box.caption, QStringLiteral("转换日期"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, platform::BoxRequest::Buttons::YesNo);
        QCOMPARE(box.text, QStringLiteral("账本里有 2 条记录的日期是其他格式 (如 “18 Dec 2026”), 日期视图和月报中找不到它们。\n"
                                          "是否把它们转换为 2026/12/18 这样的格式?\n\n"
                                          "以下 2 条记录的日期无法确定是哪一天, 不会转换, 请在编辑中改正:\n"
                                          "编号 4 话费: 12/11/26\n"
                                          "编号 5 备用: 上周五"));
        QCOMPARE(dates(program.folder), before);

        // Asked again at the next start; "Yes" converts the two in one write.
        program.boxes.answerNext(platform::BoxAnswer::Yes);
        restart(program);
        // The list of shown boxes spans both starts, so two means exactly one new question.
        QCOMPARE(program.boxes.shown().size(), 2);
        QCOMPARE(program.boxes.shown().last().text, box.text);
        const QList<QStringList> converted{{"大米", "2026/12/1"}, {"电费", "2026/12/18"}, {"水果", "2026/12/18"},
                                           {"话费", "12/11/26"},  {"备用", "上周五"},     {"待定", ""}};
        QCOMPARE(dates(program.folder), converted);
        QCOMPARE(Form1->panelText(4), QStringLiteral("已转换 2 条记录的日期"));
        // The grid and the date view see the converted entries at once.
        fixture::dateView(QStringLiteral("2026/12/18"));
        QCOMPARE(Form1->ui->DBGrid1->model()->rowCount(), 2);

        // Converted once: the next start asks nothing.
        restart(program);
        // No third box: the two dates that cannot be read stay in the ledger, yet with nothing
        // left to convert no question is asked.
        QCOMPARE(program.boxes.shown().size(), 2);
        QCOMPARE(dates(program.folder), converted);
    }

    void conversionIsOneWriteThatUndoTakesBack()
    {
        Program program({entryOn(QStringLiteral("电费"), QStringLiteral("18 Dec 2026")),
                         entryOn(QStringLiteral("水果"), QStringLiteral("12/18/26"))});
        // The scan holds the conversions it found; convertDates applies them later.
        ledgerdates::Scan found = ledgerdates::scan(*Form1->ADOConnection1);
        QCOMPARE(found.conversions.size(), std::size_t(2));
        // Changed by the family after the scan: that entry keeps what it has now.
        program.folder.exec(QStringLiteral("UPDATE data SET 时间日期 = '2026/12/17' WHERE 编号 = 2"));
        // Only the row still holding the text seen by the scan is converted, so the count is 1 and
        // 水果 keeps its newer date.
        QCOMPARE(Form1->ledger.convertDates(found.conversions), 1);
        QCOMPARE(dates(program.folder), QList<QStringList>({{"电费", "2026/12/18"}, {"水果", "2026/12/17"}}));

        // The window must be active for Ctrl+Z sent to the grid to reach the program's undo.
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Form1->ui->DBGrid1->setFocus();
        QTest::keyClick(Form1->ui->DBGrid1, Qt::Key_Z, Qt::ControlModifier);
        // Undo restores only what the conversion wrote: 电费 goes back to its old text and 水果 keeps
        // the date set after the scan.
        QCOMPARE(dates(program.folder), QList<QStringList>({{"电费", "18 Dec 2026"}, {"水果", "2026/12/17"}}));
    }
};

// The tests show real windows, so a full GUI application main is needed.
QTEST_MAIN(TestDateForm)
#include "test_dateform.moc"
