// The program's real message boxes, shown as a user meets them: above the record editor and the
// delete confirmation, which stay on top, with the focus; wide enough for their title; the address
// of a web page that did not open ready to be copied.
#include "fixture.h"

#include "ui_Unit1.h"
#include "ui_Unit_add_edit_del_info.h"
#include "Unit1.h"
#include "Unit_add_edit_del_info.h"
#include "Unit_del_trueorfalse.h"

#include "platform/widgets/weblink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using fixture::Entry;
using fixture::Program;

namespace {

// What a real box showed, read while it was open and waiting for the user.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool staysOnTop = false;
    const QWindow* transientParent = nullptr;
    bool active = false;
    bool hasFocus = false;
    int width = 0;
    int textWidth = 0;
    int labelWidth = 0;
    Qt::TextInteractionFlags textFlags;
    QString selectedText;
};

// Lets the program show real boxes (no answering seam) while it lives, and answers the first one
// with the button of that caption once it has had time to come up and take the focus. Any later
// box is answered at once, so that a failing test never waits on a box.
class RealBoxes {
public:
    explicit RealBoxes(QString button)
        : m_button(std::move(button))
    {
        platform::setBoxHandler({});
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
    }
    ~RealBoxes()
    {
        // The rest of the test answers boxes without a person again.
        platform::setBoxHandler([](const platform::BoxRequest& request) {
            return request.buttons == platform::BoxRequest::Buttons::Ok ? platform::BoxAnswer::Ok
                                                                        : platform::BoxAnswer::No;
        });
    }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    BoxSeen seen;

private:
    void step()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (seen.shown) {
            box->reject();
            return;
        }
        // Up to a second for the box to become the active window.
        if (QApplication::activeWindow() != box && ++m_waited < 100)
            return;
        read(*box);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == m_button) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box->reject();
    }

    void read(QMessageBox& box)
    {
        seen.shown = true;
        seen.title = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        seen.staysOnTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.transientParent = box.windowHandle() ? box.windowHandle()->transientParent() : nullptr;
        seen.active = QApplication::activeWindow() == &box;
        seen.hasFocus = QApplication::focusWidget() && box.isAncestorOf(QApplication::focusWidget());
        seen.width = box.width();
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            seen.textWidth = label->fontMetrics().horizontalAdvance(label->text());
            seen.labelWidth = label->contentsRect().width();
            seen.textFlags = label->textInteractionFlags();
            label->setSelection(0, int(label->text().size()));
            seen.selectedText = label->selectedText();
        }
    }

    QString m_button;
    QTimer m_timer;
    int m_waited = 0;
};

// A ledger whose 支出 "12.5" the totals cannot read.
QList<Entry> entriesWithUnreadableAmount()
{
    QList<Entry> entries = fixture::householdEntries();
    entries.append({QStringLiteral("午饭"), QStringLiteral("家庭支出"), QStringLiteral("2026/12/17"), QStringLiteral("支出"),
                    QStringLiteral("12.5"), QString()});
    return entries;
}

enum class OnTop { Editor, DeleteConfirmation, Nothing };

} // namespace

Q_DECLARE_METATYPE(OnTop)

class TestBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fixture::initApplication(); }

    void boxStandsAboveEveryWindowAndTakesTheFocus_data()
    {
        QTest::addColumn<OnTop>("onTop");
        QTest::addColumn<QString>("text");
        // The totals' conversion error after the editor's "取消", which leaves the editor open.
        QTest::newRow("record editor") << OnTop::Editor << "''12.5'' is not a valid integer value.";
        // A box of the main window while the delete confirmation is open.
        QTest::newRow("delete confirmation") << OnTop::DeleteConfirmation << "请输入搜索关键字";
        QTest::newRow("main window alone") << OnTop::Nothing << "请输入搜索关键字";
    }
    void boxStandsAboveEveryWindowAndTakesTheFocus()
    {
        QFETCH(OnTop, onTop);
        QFETCH(QString, text);
        Program program(entriesWithUnreadableAmount());
        QWidget* above = Form1;
        if (onTop == OnTop::Editor) {
            QTest::mouseClick(Form1->ui->Buttonaddnewinfo, Qt::LeftButton);
            above = Form2;
        } else if (onTop == OnTop::DeleteConfirmation) {
            QTest::mouseClick(Form1->ui->Buttondel, Qt::LeftButton);
            above = Form3;
        }
        QVERIFY(QTest::qWaitForWindowExposed(above));
        QCOMPARE(above->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop != OnTop::Nothing);

        {
            RealBoxes boxes(QStringLiteral("OK"));
            if (onTop == OnTop::Editor)
                QTest::mouseClick(Form2->ui->Buttonc, Qt::LeftButton);
            else
                QTest::mouseClick(Form1->ui->Buttonsearch, Qt::LeftButton);
            const BoxSeen& seen = boxes.seen;
            QVERIFY(seen.shown);
            QCOMPARE(seen.text, text);
            QCOMPARE(seen.title, QStringLiteral("Kestrilan"));
            // Above the window that stays on top, as a window of its own kind, and held above it.
            QCOMPARE(seen.staysOnTop, onTop != OnTop::Nothing);
            QCOMPARE(seen.transientParent, above->windowHandle());
            QVERIFY(seen.active);
            QVERIFY(seen.hasFocus);
        }
        // The box answered, the window below it goes on: the editor is still open.
        QCOMPARE(above->isVisible(), true);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void exitConfirmationIsWideEnoughForItsTitleAndText()
    {
        Program program;
        {
            RealBoxes boxes(QStringLiteral("&No"));
            QTest::mouseClick(Form1->ui->Button_close, Qt::LeftButton);
            const BoxSeen& seen = boxes.seen;
            QVERIFY(seen.shown);
            QCOMPARE(seen.title, QStringLiteral("Confirm"));
            QCOMPARE(seen.text, QStringLiteral("您真的要退出吗"));
            QCOMPARE(seen.icon, QMessageBox::Question);
            // The frame draws the title in its own font, commonly up to 11 points (15 pixels) bold,
            // beside an icon and three buttons of about 28 pixels each.
            QFont titleFont = QApplication::font();
            titleFont.setPixelSize(15);
            titleFont.setBold(true);
            const int titleRoom = QFontMetrics(titleFont).horizontalAdvance(seen.title) + 4 * 28;
            QVERIFY2(seen.width >= titleRoom, qPrintable(QStringLiteral("%1 < %2").arg(seen.width).arg(titleRoom)));
            QVERIFY2(seen.labelWidth >= seen.textWidth,
                     qPrintable(QStringLiteral("%1 < %2").arg(seen.labelWidth).arg(seen.textWidth)));
            QVERIFY(seen.active);
        }
        // "&No": the program goes on.
        QVERIFY(Form1->isVisible());
    }

    void addressOfAPageThatDidNotOpenCanBeCopied()
    {
        Program program;
        QUrl asked;
        platform::setUrlOpener([&asked](const QUrl& url) {
            asked = url;
            return QStringLiteral("没有网页浏览器");
        });
        {
            RealBoxes boxes(QStringLiteral("OK"));
            QTest::mouseClick(Form1->ui->Button1, Qt::LeftButton);
            const BoxSeen& seen = boxes.seen;
            QVERIFY(seen.shown);
            const QString text = QStringLiteral("无法打开: ") + asked.toString() + QStringLiteral("\n没有网页浏览器");
            QCOMPARE(seen.text, text);
            QVERIFY(seen.textFlags.testFlag(Qt::TextSelectableByMouse));
            QVERIFY(seen.textFlags.testFlag(Qt::TextSelectableByKeyboard));
            // A selection names its line breaks U+2029; a copy gives them as line breaks.
            QCOMPARE(QString(seen.selectedText).replace(QChar::ParagraphSeparator, u'\n'), text);
        }
        platform::setUrlOpener({});
    }
};

QTEST_MAIN(TestBoxes)
#include "test_boxes.moc"
