/*
 * Builds and runs the dialog that edits one recurring rule: the constructor lays out
 * fixed-position fields filled from the given rule, and periodChanged keeps the schedule fields in
 * step with the chosen period. rule() reads every field back onto a copy of the stored rule.
 * okClick checks both dates and then recurring::ruleProblem before handing the result to the save
 * callback, and accepts the dialog only after that call returns. offerMembers can be called again
 * after construction to replace the member choices with the family's list.
 */
#include "gui/rulewindow.h"

#include "gui/formwindow.h"
#include "ledger/ledgerreport.h"
#include "ledger/members.h"

#include "platform/core/convert.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/handler.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <utility>

namespace {

const QStringList kKinds{QStringLiteral("支出"), QStringLiteral("收入")};
const QStringList kWeekdays{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                            QStringLiteral("星期日")};

// A date box's text: empty, or a date as the ledger's dates are read.
std::optional<QDate> readDate(const QString& text)
{
    if (platform::trimText(text).isEmpty())
        return QDate();
    return LedgerDateReader().read(text);
}

// The inverse of readDate for filling a box: an invalid date, such as an open end, shows as an
// empty box.
QString dateBoxText(const QDate& date)
{
    return date.isValid() ? platform::dateText(date) : QString();
}

} // namespace

RuleWindow::RuleWindow(const recurring::Rule& rule, const QStringList& categories, Save save, QWidget* parent)
    : QDialog(parent)
    , m_original(rule)
    , m_save(std::move(save))
    , m_name(new QLineEdit(this))
    , m_category(new QComboBox(this))
    , m_kind(new QComboBox(this))
    , m_amount(new QLineEdit(this))
    , m_member(new QComboBox(this))
    , m_remark(new QPlainTextEdit(this))
    , m_period(new QComboBox(this))
    , m_month(new QSpinBox(this))
    , m_day(new QSpinBox(this))
    , m_weekday(new QComboBox(this))
    , m_monthLabel(nullptr)
    , m_dayLabel(nullptr)
    , m_start(new QLineEdit(this))
    , m_end(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("确定"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("ruleWindow"));
    // An id of 0 marks a rule not yet stored, which also decides the default member in
    // offerMembers.
    setWindowTitle(rule.id == 0 ? QStringLiteral("新增定期收支") : QStringLiteral("修改定期收支"));

    m_name->setObjectName(QStringLiteral("ruleNameEdit"));
    m_name->setGeometry(80, 12, 324, 20);
    m_name->setText(rule.entry.itemName);
    addLabel(QStringLiteral("项目名称"), 12, 15, 64, m_name);

    m_category->setObjectName(QStringLiteral("ruleCategoryBox"));
    m_category->setGeometry(80, 40, 140, 20);
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->setCompleter(nullptr);
    m_category->addItems(categories);
    // The box is editable and inserts nothing, so a category outside the family's list can still
    // be typed and is read back through currentText.
    m_category->setEditText(rule.entry.category);
    addLabel(QStringLiteral("项目类别"), 12, 43, 64, m_category);

    m_kind->setObjectName(QStringLiteral("ruleKindBox"));
    m_kind->setGeometry(300, 40, 104, 20);
    m_kind->addItems(kKinds);
    // A kind not in kKinds gives index -1, which leaves the box with no choice.
    m_kind->setCurrentIndex(int(kKinds.indexOf(rule.entry.kind)));
    addLabel(QStringLiteral("支出或收入"), 232, 43, 64, m_kind);

    m_amount->setObjectName(QStringLiteral("ruleAmountEdit"));
    m_amount->setGeometry(80, 68, 140, 20);
    m_amount->setText(rule.entry.amount);
    addLabel(QStringLiteral("金额"), 12, 71, 64, m_amount);

    // Whose entries the rule makes.
    m_member->setObjectName(QStringLiteral("ruleMemberBox"));
    m_member->setGeometry(300, 68, 104, 20);
    // Only the stored rule's own member and the unset choice are offered here; the family's names
    // come from a later call.
    offerMembers({});
    addLabel(QStringLiteral("成员"), 232, 71, 64, m_member);

    m_remark->setObjectName(QStringLiteral("ruleRemarkEdit"));
    m_remark->setGeometry(80, 96, 324, 44);
    m_remark->setTabChangesFocus(true);
    m_remark->setPlainText(rule.entry.remark);
    addLabel(QStringLiteral("项目备注"), 12, 99, 64, m_remark);

    m_period->setObjectName(QStringLiteral("rulePeriodBox"));
    m_period->setGeometry(80, 152, 70, 20);
    // The box index and recurring::Period are converted directly in both directions (here, in
    // periodChanged and in rule()), so this order of items is the mapping between them.
    for (const recurring::Period period : {recurring::Period::Monthly, recurring::Period::Weekly,
                                           recurring::Period::Yearly})
        m_period->addItem(recurring::periodName(period));
    m_period->setCurrentIndex(int(rule.period));
    addLabel(QStringLiteral("周期"), 12, 155, 64, m_period);

    m_month->setObjectName(QStringLiteral("ruleMonthBox"));
    m_month->setGeometry(184, 152, 50, 20);
    m_month->setRange(1, 12);
    // A non-yearly rule is stored with month 0 by rule(), which the spin box raises to its minimum
    // of 1.
    m_month->setValue(rule.month);
    m_monthLabel = addLabel(QStringLiteral("月"), 164, 155, 16, m_month);

    m_day->setObjectName(QStringLiteral("ruleDayBox"));
    m_day->setGeometry(282, 152, 50, 20);
    m_day->setRange(1, 31);
    // The weekday box sits on the same spot as the day box, and periodChanged shows only one of
    // the two.
    m_weekday->setObjectName(QStringLiteral("ruleWeekdayBox"));
    m_weekday->setGeometry(282, 152, 70, 20);
    m_weekday->addItems(kWeekdays);
    // Weekly days are stored from 1 for 星期一 to 7 for 星期日, so a stored day of 3 selects index 2,
    // 星期三.
    if (rule.period == recurring::Period::Weekly)
        m_weekday->setCurrentIndex(rule.day - 1);
    else
        m_day->setValue(rule.day);
    // The label starts as the day box's buddy; periodChanged moves it to the weekday box for a
    // weekly rule.
    m_dayLabel = addLabel(QStringLiteral("日"), 248, 155, 30, m_day);

    m_start->setObjectName(QStringLiteral("ruleStartEdit"));
    m_start->setGeometry(80, 180, 110, 20);
    m_start->setText(dateBoxText(rule.start));
    addLabel(QStringLiteral("起始"), 12, 183, 64, m_start);

    m_end->setObjectName(QStringLiteral("ruleEndEdit"));
    m_end->setGeometry(248, 180, 110, 20);
    m_end->setText(dateBoxText(rule.end));
    addLabel(QStringLiteral("截止"), 204, 183, 40, m_end);

    // The example is built with platform::dateText from a fixed date, so it shows the same date
    // format the boxes accept.
    auto* note = new QLabel(QStringLiteral("日期写作 %1 的样式; 截止留空表示一直有效。29日至31日在较短的月份记在月末, "
                                           "2月29日在平年记在2月28日。")
                                .arg(platform::dateText(QDate(2026, 3, 15))),
                            this);
    note->setObjectName(QStringLiteral("ruleNote"));
    note->setWordWrap(true);
    note->setGeometry(12, 210, 392, 36);

    m_ok->setObjectName(QStringLiteral("ruleOkButton"));
    m_ok->setGeometry(236, 262, 75, 25);
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("ruleCancelButton"));
    m_cancel->setGeometry(320, 262, 75, 25);

    m_name->setAccessibleDescription(QStringLiteral("每次记入的项目名称, 后面会加上日期"));
    m_category->setAccessibleDescription(QStringLiteral("项目类别, 可从家庭的类别列表中选"));
    m_kind->setAccessibleDescription(QStringLiteral("支出或收入"));
    m_amount->setAccessibleDescription(QStringLiteral("每次记入的金额, 整数"));
    m_period->setAccessibleDescription(QStringLiteral("周期: 每月、每周或每年"));
    m_month->setAccessibleDescription(QStringLiteral("每年的哪个月"));
    m_day->setAccessibleDescription(QStringLiteral("每月的哪一天, 1到31"));
    m_weekday->setAccessibleDescription(QStringLiteral("每周的哪一天"));
    m_start->setAccessibleDescription(QStringLiteral("第一次可以记入的日期"));
    m_end->setAccessibleDescription(QStringLiteral("最后一次可以记入的日期, 留空表示一直有效"));
    m_ok->setAccessibleDescription(QStringLiteral("检查并保存这条定期收支"));
    m_cancel->setAccessibleDescription(QStringLiteral("不保存, 关闭窗口"));

    // Run once by hand before connecting, so that the fields match the stored rule's period when
    // the window opens; it needs both labels, which addLabel has set by now.
    periodChanged();
    connect(m_period, &QComboBox::currentIndexChanged, this, &RuleWindow::periodChanged);
    platform::bindHandler(m_ok, &QPushButton::clicked, this, &RuleWindow::okClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setUpFormWindow(this, QSize(416, 298), Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

QLabel* RuleWindow::addLabel(const QString& text, int x, int y, int width, QWidget* buddy)
{
    // The chop assumes every buddy's object name ends in "Edit" or in a three-letter suffix such
    // as "Box".
    auto* label = new QLabel(text, this);
    // "ruleNameEdit" gets "ruleNameLabel", "ruleKindBox" "ruleKindLabel".
    QString name = buddy->objectName();
    name.chop(name.endsWith(QStringLiteral("Edit")) ? 4 : 3);
    label->setObjectName(name + QStringLiteral("Label"));
    label->setGeometry(x, y, width, 14);
    label->setBuddy(buddy);
    // The label text also becomes the field's accessible name.
    buddy->setAccessibleName(text);
    return label;
}

void RuleWindow::periodChanged()
{
    // Yearly is the only period that uses the month; weekly swaps the day box for the weekday box.
    const auto period = recurring::Period(m_period->currentIndex());
    const bool weekly = period == recurring::Period::Weekly;
    m_month->setEnabled(period == recurring::Period::Yearly);
    m_monthLabel->setEnabled(m_month->isEnabled());
    m_day->setVisible(!weekly);
    m_weekday->setVisible(weekly);
    QWidget* day = weekly ? static_cast<QWidget*>(m_weekday) : m_day;
    const QString dayText = weekly ? QStringLiteral("星期") : QStringLiteral("日");
    m_dayLabel->setText(dayText);
    m_dayLabel->setBuddy(day);
    // The accessible name follows the label, so the visible control is named 星期 or 日 to match.
    day->setAccessibleName(dayText);
}

void RuleWindow::offerMembers(const QStringList& family)
{
    QStringList choices = family;
    // A rule keeps its member even when the family no longer lists it.
    const QString& kept = m_original.entry.member;
    // Without this, a rule whose member left the family would open on another member and be saved
    // under it.
    if (!kept.isEmpty() && !choices.contains(kept))
        choices.append(kept);
    // The unset choice is always last, and rule() turns it back into an empty member.
    choices.append(members::unsetText());
    m_member->clear();
    m_member->addItems(choices);
    // A new rule is this computer's member's, the first offered.
    const QString chosen = m_original.id == 0 ? choices.front() : members::shownName(m_original.entry.member);
    // A name missing from the choices gives -1, which std::max turns into the first choice.
    m_member->setCurrentIndex(std::max(0, int(choices.indexOf(chosen))));
}

recurring::Rule RuleWindow::rule() const
{
    // Starting from the stored rule keeps fields that the window does not show.
    recurring::Rule rule = m_original;
    Entry& entry = rule.entry;
    entry.itemName = m_name->text();
    entry.category = m_category->currentText();
    entry.kind = m_kind->currentText();
    entry.amount = m_amount->text();
    entry.remark = m_remark->toPlainText();
    entry.member = m_member->currentText() == members::unsetText() ? QString() : m_member->currentText();
    rule.period = recurring::Period(m_period->currentIndex());
    // Month is 0 and ignored unless the period is yearly; day is the weekday number 1 to 7 for
    // weekly, else the day of the month.
    rule.month = rule.period == recurring::Period::Yearly ? m_month->value() : 0;
    rule.day = rule.period == recurring::Period::Weekly ? m_weekday->currentIndex() + 1 : m_day->value();
    // An unreadable date becomes invalid here, like an empty one, so okClick checks the boxes
    // itself before relying on this.
    rule.start = readDate(m_start->text()).value_or(QDate());
    rule.end = readDate(m_end->text()).value_or(QDate());
    return rule;
}

void RuleWindow::okClick()
{
    const QString example = platform::dateText(QDate(2026, 3, 15));
    // Checked here because rule() cannot tell an unreadable date from an empty one.
    if (!readDate(m_start->text())) {
        platform::showMessage(QStringLiteral("起始日期无法识别, 请写作 %1 的样式!").arg(example));
        return;
    }
    if (!readDate(m_end->text())) {
        platform::showMessage(QStringLiteral("截止日期无法识别, 请写作 %1 的样式!").arg(example));
        return;
    }
    const recurring::Rule checked = rule();
    // An empty problem text means the rule passed every check.
    const QString problem = recurring::ruleProblem(checked);
    if (!problem.isEmpty()) {
        platform::showMessage(problem);
        return;
    }
    // A failed write ends here with the error box: the window stays open with what was typed.
    m_save(checked);
    accept();
}
