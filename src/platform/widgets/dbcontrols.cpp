#include "platform/widgets/dbcontrols.h"

#include "platform/widgets/handler.h"

#include <QAbstractItemModel>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

namespace platform {

namespace {

// The length a key adds to a plain-text edit, as the edit itself decides what a key inserts.
int typedLength(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return 1;
    const QString text = event.text();
    if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t'))
        return int(text.size());
    return 0;
}

// The start of `text` that fits in `room` units, never splitting a surrogate pair.
QString fitted(const QString& text, int room)
{
    if (room <= 0)
        return {};
    if (text.size() <= room)
        return text;
    qsizetype cut = room;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

} // namespace

// FieldLink

Dataset* FieldLink::dataset() const
{
    return m_dataset.data();
}

void FieldLink::setDataSource(DataSource* source)
{
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_source = source;
    m_dataset = source ? source->dataset() : nullptr;
    if (m_dataset) {
        connect(m_dataset, &Dataset::layoutChanged, this, &FieldLink::announce);
        connect(m_dataset, &Dataset::currentRowChanged, this, &FieldLink::announce);
        connect(m_dataset, &Dataset::recordChanged, this, &FieldLink::announce);
    }
    emit fieldChanged();
}

void FieldLink::setDataField(const QString& field)
{
    m_field = field;
    emit fieldChanged();
}

void FieldLink::announce()
{
    // While the control's own text goes into the row, the row must not put the old text back.
    if (!m_writing)
        emit fieldChanged();
}

QString FieldLink::fieldText() const
{
    const Dataset* d = dataset();
    return d ? d->currentText(d->fieldIndex(m_field)) : QString();
}

bool FieldLink::canModify() const
{
    const Dataset* d = dataset();
    if (!d || !d->isActive() || d->fieldIndex(m_field) < 0)
        return false;
    return d->state() != Dataset::State::Browse || (m_source && m_source->autoEdit());
}

bool FieldLink::write(const QString& text)
{
    bool written = false;
    {
        const QScopedValueRollback<bool> writing(m_writing, true);
        runGuarded([this, &text, &written] {
            if (!canModify())
                return;
            Dataset* d = dataset();
            d->edit();
            d->setCurrentText(d->fieldIndex(m_field), text);
            written = true;
        });
    }
    // Shows the row's text again: the same text after a write, the old one after a refusal.
    emit fieldChanged();
    return written;
}

// DbLineEdit

DbLineEdit::DbLineEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::fieldChanged, this, &DbLineEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DbLineEdit::userEdited);
    showField();
}

void DbLineEdit::showField()
{
    setReadOnly(!m_link->canModify());
    const QString value = m_link->fieldText();
    // An equal text is left alone, so the cursor stays where the user is typing.
    if (text() != value)
        setText(value);
}

void DbLineEdit::userEdited(const QString& text)
{
    if (m_link->write(text))
        emit changed();
}

// DbComboBox

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent)
    , m_link(new FieldLink(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The row takes what the user typed: no inline completion from the items.
    setCompleter(nullptr);

    connect(m_link, &FieldLink::fieldChanged, this, &DbComboBox::showField);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DbComboBox::userEdited);
    connect(this, qOverload<int>(&QComboBox::activated), this, &DbComboBox::userPicked);

    // The combo box empties or replaces its text when its items change; the field's text goes
    // back after each change, quietly, since the row did not change.
    const QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &DbComboBox::restoreFieldText);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &DbComboBox::restoreFieldText);
    connect(items, &QAbstractItemModel::rowsMoved, this, &DbComboBox::restoreFieldText);
    connect(items, &QAbstractItemModel::modelReset, this, &DbComboBox::restoreFieldText);
    connect(items, &QAbstractItemModel::layoutChanged, this, &DbComboBox::restoreFieldText);
    connect(items, &QAbstractItemModel::dataChanged, this, &DbComboBox::restoreFieldText);
    showField();
}

void DbComboBox::showField()
{
    if (QLineEdit* edit = lineEdit())
        edit->setReadOnly(!m_link->canModify());
    if (currentText() != m_link->fieldText())
        restoreFieldText();
}

void DbComboBox::restoreFieldText()
{
    const QString value = m_link->fieldText();
    // The matching item becomes current, so the arrow keys move on from the shown value.
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (currentText() != value)
        setEditText(value);
}

void DbComboBox::userEdited(const QString& text)
{
    if (m_link->write(text))
        emit changed();
}

void DbComboBox::userPicked(int index)
{
    const QString text = itemText(index);
    // Picking the value the row already holds (or Enter on it) changes nothing.
    if (text == m_link->fieldText()) {
        restoreFieldText();
        return;
    }
    if (currentText() != text)
        setEditText(text);
    if (m_link->write(text))
        emit changed();
}

// MemoEdit

int MemoEdit::room(int replaced) const
{
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1;
    const int kept = length - (cursor.selectionEnd() - cursor.selectionStart()) - replaced;
    return m_maxLength - kept;
}

void MemoEdit::keyPressEvent(QKeyEvent* event)
{
    const int typed = m_maxLength > 0 && !isReadOnly() ? typedLength(*event) : 0;
    if (typed > 0 && typed > room()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MemoEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (m_maxLength <= 0 || isReadOnly() || commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const int fits = room(event->replacementLength());
    if (commit.size() <= fits) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent clipped(event->preeditString(), event->attributes());
    clipped.setCommitString(fitted(commit, fits), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&clipped);
    event->setAccepted(clipped.isAccepted());
}

void MemoEdit::insertFromMimeData(const QMimeData* source)
{
    if (m_maxLength <= 0 || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Counted as the memo will hold it: each line break one unit, whatever the source wrote.
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QMimeData fitting;
    fitting.setText(fitted(text, room()));
    QPlainTextEdit::insertFromMimeData(&fitting);
}

// DbMemo

DbMemo::DbMemo(QWidget* parent)
    : MemoEdit(parent)
    , m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::fieldChanged, this, &DbMemo::showField);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::textWasChanged);
    showField();
}

void DbMemo::showField()
{
    setReadOnly(!m_link->canModify());
    const QString value = m_link->fieldText();
    if (toPlainText() != value) {
        const QScopedValueRollback<bool> showing(m_showing, true);
        setPlainText(value);
    }
    m_knownText = toPlainText();
}

void DbMemo::textWasChanged()
{
    if (m_showing)
        return;
    const QString text = toPlainText();
    if (text == m_knownText)
        return;
    m_knownText = text;
    if (m_link->write(text))
        emit changed();
}

} // namespace platform
