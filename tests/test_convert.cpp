// The run-time conversions the totals and the clock rely on.
#include "testcore.h"

#include "platform/core/convert.h"
#include "platform/core/errors.h"

#include <QTest>

// Tests the platform conversions that totals and the clock use. Integers are read from text with
// an optional sign, leading zeros and a "$", "x", "X" or "0x" hex prefix; any other text throws an
// Error quoting it. Trimming drops codes up to 32, and checked add and subtract throw on overflow.
// The tests also cover the period added to error-box text and the date and time texts. Each
// "_data" slot fills a table whose rows Qt Test feeds, one by one, to the slot of the same name
// without the suffix, through QFETCH.
class TestConvert : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before any other slot, so every test runs with the application set
    // up.
    void initTestCase() { fixture::initApplication(); }

    void toIntReads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "120" << 120;
        QTest::newRow("minus") << "-5" << -5;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("x hex") << "x10" << 16;
        QTest::newRow("X hex") << "X10" << 16;
        QTest::newRow("0x hex") << "0xff" << 255;
        // The sign comes before the prefix: "0x10" reads as 16, and the minus then makes it -16.
        QTest::newRow("signed hex") << "-0x10" << -16;
        QTest::newRow("max") << "2147483647" << 2147483647;
        // The literal 2147483648 does not fit in an int before it is negated, so the minimum is
        // written as -2147483647 - 1.
        QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
    }
    void toIntReads()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(platform::toInt(text), value);
    }

    void toIntRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal point") << "12.5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("sign only") << "-";
        QTest::newRow("hex prefix only") << "0x";
        // One past the int maximum, so the check sees the overflow instead of letting the value
        // wrap.
        QTest::newRow("above max") << "2147483648";
        QTest::newRow("below min") << "-2147483649";
        QTest::newRow("huge") << "99999999999999999999999";
        QTest::newRow("trailing blank") << "5 ";
        // Only ASCII digits count; full-width digits are refused like letters.
        QTest::newRow("full-width digits") << "１２";
        // 0x80000000 is 2147483648, one past the maximum: hex text is range-checked too, not read
        // as the negative minimum.
        QTest::newRow("hex above max") << "$80000000";
    }
    void toIntRefuses()
    {
        QFETCH(QString, text);
        try {
            platform::toInt(text);
            QFAIL("no error");
        } catch (const platform::Error& e) {
            // The text sits between doubled apostrophes, so empty text gives "'''' is not a valid
            // integer value".
            QCOMPARE(e.message(), QStringLiteral("''%1'' is not a valid integer value").arg(text));
        }
    }

    void trimRemovesControlCharacters()
    {
        // Tab, space, CR, LF and 0x01 are all codes up to 32, so both ends are stripped.
        QCOMPARE(platform::trimText(QStringLiteral("\t 收入\r\n\x01")), QStringLiteral("收入"));
        QCOMPARE(platform::trimText(QStringLiteral("   ")), QString());
        // Only codes up to 32 count: the ideographic space stays.
        QCOMPARE(platform::trimText(QStringLiteral("\u3000支出 ")), QStringLiteral("\u3000支出"));
    }

    void checkedArithmeticRefusesOverflow()
    {
        QCOMPARE(platform::checkedAdd(2147483640, 7), 2147483647);
        QCOMPARE(platform::checkedSubtract(-2147483647, 1), int(-2147483647 - 1));
        // Each lambda goes one past a limit. Wrapping both in std::function lets one try/catch
        // check both of them.
        for (const auto& op : {std::function<void()>([] { platform::checkedAdd(2147483647, 1); }),
                               std::function<void()>([] { platform::checkedSubtract(-2147483647 - 1, 1); })}) {
            try {
                op();
                QFAIL("no overflow error");
            } catch (const platform::Error& e) {
                QCOMPARE(e.message(), QStringLiteral("Integer overflow"));
            }
        }
    }

    void errorBoxAppendsPeriodByTheRule_data()
    {
        // In these rows, text ending in a dot or a comma is left as it is and empty text stays
        // empty. A quote, a letter or a Chinese character at the end gets a period.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Integer overflow" << "Integer overflow.";
        QTest::newRow("quote below dot") << "''12.5'' is not a valid integer value" << "''12.5'' is not a valid integer value.";
        QTest::newRow("ends in dot") << "done." << "done.";
        QTest::newRow("ends in comma") << "a," << "a,";
        QTest::newRow("chinese") << "错误" << "错误.";
        QTest::newRow("empty") << "" << "";
    }
    void errorBoxAppendsPeriodByTheRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(platform::errorBoxText(message), shown);
    }

    void dateAndTimeTextsOfTheLocale()
    {
        // Year/month/day, with no leading zeros on the month or day.
        QCOMPARE(platform::dateText(QDate(2013, 2, 4)), QStringLiteral("2013/2/4"));
        const QString time = platform::timeText(QTime(9, 5, 7));
        // Either hour form is accepted, since locales differ on the leading zero.
        QVERIFY2(time.contains(QStringLiteral("09:05:07")) || time.contains(QStringLiteral("9:05:07")), qPrintable(time));
        QVERIFY2(!time.contains(QStringLiteral("UTC")) && !time.contains(QStringLiteral("GMT")), qPrintable(time));
        QCOMPARE(time, time.trimmed());
    }
};

QTEST_MAIN(TestConvert)
#include "test_convert.moc"
