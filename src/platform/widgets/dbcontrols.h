#pragma once

#include "platform/core/dataset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

namespace platform {

// Ties one control to one field of a data source's current row: it tells the control when to
// show the field again, and writes what the user typed into the row.
class FieldLink : public QObject {
    Q_OBJECT
public:
    explicit FieldLink(QObject* parent) : QObject(parent) {}

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& field);
    const QString& dataField() const { return m_field; }

    // The field's text on the current row (with its pending change); empty without a row.
    QString fieldText() const;
    // True when the user may change the field: the dataset is open and has the field, and the
    // row is in edit state or the source puts it there by itself.
    bool canModify() const;
    // Puts the row into edit state when needed and writes `text` into the field; false when the
    // row did not take it (the control then shows the field again). Failures are shown in the
    // error box, as every handler's are.
    bool write(const QString& text);

signals:
    // The row moved, the result was reloaded or closed, or a value changed: show the field again.
    void fieldChanged();

private:
    Dataset* dataset() const;
    void announce();

    QPointer<DataSource> m_source;
    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_writing = false;
};

// A one-line edit box showing one field of the current row.
class DbLineEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DbLineEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    QString dataField() const { return m_link->dataField(); }

signals:
    // The user changed the text, and the row holds it.
    void changed();

private:
    void showField();
    void userEdited(const QString& text);

    FieldLink* m_link;
};

// An editable combo box showing one field of the current row; its items are choices only, and
// a rebuilt item list never changes the text it shows.
class DbComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DbComboBox(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    QString dataField() const { return m_link->dataField(); }

signals:
    // The user typed or picked a new text, and the row holds it.
    void changed();

private:
    void showField();
    void restoreFieldText();
    void userEdited(const QString& text);
    void userPicked(int index);

    FieldLink* m_link;
};

// A plain-text memo that refuses typing, pasting and dropping beyond its maximum length (counted
// in UTF-16 units, a line break as one). Text put in by code or read from the ledger is shown
// whole, however long; the limit only stops it from growing further.
class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit MemoEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    // 0 means no limit.
    void setMaxLength(int length) { m_maxLength = qMax(0, length); }
    int maxLength() const { return m_maxLength; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // How many units may still be inserted in place of the selection and `replaced` more.
    int room(int replaced = 0) const;

    int m_maxLength = 0;
};

// A memo showing one field of the current row; the row takes exactly toPlainText().
class DbMemo : public MemoEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DbMemo(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { m_link->setDataSource(source); }
    DataSource* dataSource() const { return m_link->dataSource(); }
    void setDataField(const QString& field) { m_link->setDataField(field); }
    QString dataField() const { return m_link->dataField(); }

signals:
    // The user changed the text, and the row holds it.
    void changed();

private:
    void showField();
    void textWasChanged();

    FieldLink* m_link;
    // The text the memo holds as far as the row knows: a change signal that leaves the text as
    // it was (a format or font change) is no edit.
    QString m_knownText;
    bool m_showing = false;
};

} // namespace platform
