#pragma once

#include "ledger/recurring.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The window of one recurring rule: the entry's fields and the schedule's. "确定" checks the rule
// and hands it to `save`, closing only when that went through; wrong input gets a message and
// nothing is saved. "取消" and the close button save nothing.
class RuleWindow : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const recurring::Rule&)>;

    // `rule` fills the fields (a new rule: its defaults); `categories` is the family's list.
    RuleWindow(const recurring::Rule& rule, const QStringList& categories, Save save, QWidget* parent);

    // The rule as the fields give it now, with the stored rule's 编号 and 已记到; a date that cannot
    // be read is left invalid.
    recurring::Rule rule() const;

    // Offers the family's members (this computer's own first) in the box "成员", then "(未指定)".
    void offerMembers(const QStringList& family);

    void okClick();

private:
    void periodChanged();
    QLabel* addLabel(const QString& text, int x, int y, int width, QWidget* buddy);

    recurring::Rule m_original;
    Save m_save;
    QLineEdit* m_name;
    QComboBox* m_category;
    QComboBox* m_kind;
    QLineEdit* m_amount;
    QComboBox* m_member;
    QPlainTextEdit* m_remark;
    QComboBox* m_period;
    QSpinBox* m_month;
    QSpinBox* m_day;
    QComboBox* m_weekday;
    QLabel* m_monthLabel;
    QLabel* m_dayLabel;
    QLineEdit* m_start;
    QLineEdit* m_end;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
